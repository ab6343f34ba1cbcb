# The S functions over the compiled routines: l1fit, loglin, napsack, rbiwt.
# L1 fit: the optimum an independent linear-programming solver finds
z <- l1fit(cbind(1:10, c(3, 1, 4, 1, 5, 9, 2, 6, 5, 3)),
	c(2.1, 3.9, 6.2, 8.1, 9.7, 12.5, 14.1, 15.8, 18.4, 20.3))
max(abs(z$coefficients - c(-0.06666667, 2.02222222, 0.04814815))) < 1e-5
abs(sum(abs(z$residuals)) - 1.4592593) < 1e-5
l1fit(c(1, 2), c(3, 5))
l1fit(1:3, 1:2)
# independence of a 2 x 2 table: fit 12 18 28 42; the statistics by hand
z <- loglin(matrix(c(10, 20, 30, 40), 2), list(1, 2), fit = T)
z$fit
round(z$lrt, 5)
round(z$pearson, 5)
z$iterations
# subsets of 1, 2, 4 nearest 3, nearest first; of 1..4 nearest 9
napsack(c(1, 2, 4), 3, 8)
napsack(1:4, 9, 3)
# a line through two gross outliers
x <- 1:10
y <- 2 + 3 * x
y[c(3, 8)] <- c(100, -50)
z <- rbiwt(x, y)
z$coef
z$weights
