# A missing value in a column product or a factor of the sigma-restriction
# matrix gives NA (not NaN) in its row: 1*1, NA*2, 3*3 and the codes of
# a, NA, c, b under sum-to-zero coding.
column.prods(c(1, NA, 3), c(1, 2, 3))
is.nan(column.prods(c(1, NA, 3), c(1, 2, 3)))
f <- factor(c("a", "b", "c", "b"))
f[2] <- NA
X <- sigma.model.matrix(model.frame(y ~ f, data.frame(y = c(1, 2, 3, 4), f = f),
	na.action = function(x) x))$X
X
is.nan(X[2, ])
