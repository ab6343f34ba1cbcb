# Classic routines at their edges.  Log-linear statistics and fits from
# statsmodels' Poisson GLM of the same margins (make_edges.py beside this
# file); an empty margin's cells are fitted 0 and add nothing to either
# statistic.
tabs <- list(matrix(c(10, 5, 2, 0, 8, 6, 3, 0, 9), 3), matrix(c(0, 0, 5, 8), 2),
	matrix(c(0, 0, 4, 1, 6, 9), 2), matrix(c(3, 0, 4, 0, 0, 1, 2, 0, 6), 3))
want <- list(c(29.72853526982086, 23.09580212175369, 5.1395348837209305, 5.13953488372093,
	6.720930232558135, 4.232558139534885, 4.232558139534884, 5.53488372093023,
	3.627906976744185, 3.627906976744184, 4.744186046511622), c(0, 0, 0, 0, 5, 8),
	c(2.531512976738242, 2.4, 0, 0, 2.5, 2.5, 7.5, 7.5),
	c(1.3166882060603085, 1.0389610389610384, 2.1875, 0, 4.8125, 0.3125, 0, 0.6875, 2.5, 0,
	5.5))
for(i in seq(along = tabs)) {
	z <- loglin(tabs[[i]], list(1, 2), fit = T, eps = 1e-10, iter = 100)
	got <- c(z$lrt, z$pearson, as.vector(z$fit))
	print(c(i, max(abs(got - want[[i]])) < 1e-9))
}
# a cell fitted 0 that is not empty (a zero start) makes both infinite
z <- loglin(matrix(c(1, 2, 3, 4), 2), list(c(1, 2)), start = c(0, 1, 1, 1))
c(z$lrt, z$pearson)
# The biweight line of points all at one x: no line, an error, not a
# missing value deep in the median.
rbiwt(rep(1, 5), 1:5)
cat("after\n")
# L1 regression with collinear columns: the least sum 4.4 (linprog).
z <- l1fit(cbind(1:6, 2 * (1:6)), c(1, 3, 2, 5, 4, 7))
abs(sum(abs(z$residuals)) - 4.4) < 1e-5
# density: one value, values all equal, a zero or missing width and no grid
# points are errors; with a width given, equal values are a box of height
# 1/width (count within width/2 over n times width).
density(5)
density(c(2, 2, 2))
density(c(1, 2, 3), width = 0)
density(c(1, 2, 3), width = NA)
density(c(1, 2, 3), n = 0)
density(c(1, 2, 3), from = 3, to = 1)
density(double(0), width = 1)
density(c(2, 2, 2), width = 1, window = "r", from = 1, to = 3, n = 5)$y
cat("after\n")
# Stem-and-leaf display of values above half the largest single: the
# median and quartiles are the midpoints 2.35e38 and 1.7e38, 3e38 (the
# single sum of the two values overflowed to Inf).
stem(c(1.7e38, 3e38))
stem(c(3e38, 3.1e38, 3.2e38, 3.3e38))
# Backward elimination: each step's residual sum of squares and F to remove
# against least squares (make_edges.py); a column dependent on the others,
# or no residual degrees of freedom, is an error rather than steps computed
# from rounding noise.
x <- matrix(c(1, 2, 1, 2, 1, 3, 3, 4, 2, 4, 3, 5, 5, 6, 4, 6, 5, 7, 7, 8, 5), 7, byrow = T)
y <- c(1, 3, 2, 5, 4, 7, 6)
z <- stepwise(x, y, method = "backward")
z$variable
max(abs(c(z$rss, z$f) - c(0.3409703504043128, 0.8045977011494247, 28, 1.0916442048517516,
	5.4389169051837625, 169)))< 1e-9
stepwise(cbind(x, x[, 1] + x[, 2]), y, method = "backward")
stepwise(x[1:4, ], y[1:4], method = "backward")
cat("after\n")
