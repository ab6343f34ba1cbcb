# Missing values given to density and l1fit are refused in the words of
# the function called, before the compiled routine sees them.
y <- c(2.1, 3.9, NA, 8.2)
density(y, width = 2, n = 3)
density(y, n = 3)
l1fit(c(1, 2, 3, 4), y)
l1fit(cbind(c(1, NA, 3, 4), c(2, 1, 0, 5)), c(1, 2, 3, 4))
# without missing values the fits are as before
density(c(2.1, 3.9, 8.2), width = 2, n = 3)$x
round(l1fit(c(1, 2, 3, 4, 5), c(1.1, 1.9, 3.2, 3.9, 5.1))$coefficients, 4)
