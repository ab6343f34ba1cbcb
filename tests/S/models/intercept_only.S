# Models without terms: y ~ 1 is the intercept column alone (its fit the
# mean, 2.5, with deviance 5 = the sum of squares about it, by hand);
# y ~ -1 has no column, and gam refuses it by name.
d <- data.frame(y = c(1, 2, 3, 4), x = c(1.5, 2, 3, -1))
m <- model.matrix(y ~ 1, d)
m
attr(m, "assign")
attr(m, "term.labels")
dim(model.matrix(y ~ -1, d))
dim(model.matrix(y ~ x - x, d))
g <- gam(y ~ 1, data = d)
g
gam(y ~ -1, data = d)
