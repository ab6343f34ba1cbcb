# A `.` on the right of a formula stands for every variable of the data
# that the left side does not use.  Term labels follow from the expansion
# rules by hand; the model matrix is the data's own rows; the gam fit is
# ordinary least squares (NumPy polyfit gives 0.25 and 1.0166667).
d <- data.frame(y = c(1,2,NA,4,5,7), x = c(1,NA,3,4,5,2), f = factor(c("a","b","a","c","b","c")), z = c(2,1,4,3,6,5))
attr(terms(y ~ ., data = d), "term.labels")
attr(terms(y ~ . - x, data = d), "term.labels")
attr(terms(log(y) ~ . - f, data = d), "term.labels")
attr(terms(~ ., data = d), "term.labels")
attr(terms(y ~ .:f - f:f, data = d), "term.labels")
attr(terms(y ~ ., data = d), "factors")
m <- model.frame(y ~ ., d, na.action = na.omit)
names(m)
attr(m, "row.names")
model.matrix(y ~ . - f, m)
model.matrix(y ~ . - f - z, m)
g <- gam(y ~ ., data = data.frame(y = c(1.2,2.3,3.1,4.8,5.2,6.1,7.7,8.2), x = 1:8))
round(g$coefficients, 7)
attr(terms(y ~ ., data = list(y = 1)), "term.labels")
