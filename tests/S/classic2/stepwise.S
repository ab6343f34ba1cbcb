# Stepwise and best-subset regression; every value is checked against brute
# force least squares over all subsets.
x <- matrix(c(0.0, -0.91, -0.98, 0.21, -2.69, -3.68, 0.31, -0.1, -1.96, -0.07, 0.22, 2.72,
	-1.28, 0.15, -0.13, 0.41, -1.16, -2.65, -0.93, -0.65, 0.6, -1.98, -1.24, -1.86, -0.92,
	-0.47, -0.37, 0.23, -1.62, 1.77, 0.13, -3.09, 4.0, 1.15, 1.33, -0.93, -0.39, -1.59, -0.19,
	-0.74, -0.55, 0.12, 0.98, -0.06, -3.8, -2.53, -5.03, -3.06, 2.12, -1.17, -2.45, 1.72, 1.52,
	-0.38, 2.88, 0.25, 1.8, 1.29, 2.51, -0.5, -1.78, 2.68, 0.71, 1.39, -2.58, 0.54, -1.08,
	-0.96, -1.62, -0.22, 0.15, 0.24, -2.4, 1.37, -1.35, -2.37, 2.29, -3.98, 1.38, 3.05), 20)
y <- c(0.51, 0.04, -1.72, 2.08, -0.17, -3.41, 8.61, 4.47, -5.74, 3.16, 5.17, 4.65, -5.38, 3.61,
	-4.26, 0.84, -4.17, -7.88, -5.62, -0.06)
# the two best subsets of each size
z <- stepwise(x, y, method = "exhaustive", nbest = 2)
round(z$rss, 5)
z$size
z$which
# forward, backward, and Efroymson's method: the steps, their RSS and F
z <- stepwise(x, y, method = "forward")
z$variable
round(z$rss, 5)
round(z$f, 5)
z <- stepwise(x, y, method = "backward")
z$variable
round(z$rss, 5)
round(z$f, 5)
z$which[1, ]
z <- stepwise(x, y, method = "efroymson", f.crit = c(4, 3.9))
z$variable
round(z$f, 5)
# a variable that enters and later leaves again
x2 <- matrix(c(-3.48, -2.67, -2.72, -0.7, -4.63, -0.38, -1.91, 1.79, 1.91, 2.78, 1.53, -0.11,
	1.72, 3.01, -1.31, 1.22, -0.09, 2.88, -1.67, -0.6, 0.72, 0.52, -3.28, 0.72, -0.24, -0.48,
	-0.31, 0.44, -3.63, 3.1, -2.52, -3.43, 0.14, -1.93, -5.39, 0.81, -0.92, -1.75, 1.89, 2.17,
	1.41, -0.67, 1.71, -1.02, 1.79), 15)
y2 <- c(-2.03, -2.34, 1.23, -3.17, -5.43, -0.08, -1.25, -2.72, 2.17, 3.55, 0.97, -0.16, 3.52,
	-0.95, 2.35)
z <- stepwise(x2, y2, method = "efroymson", f.crit = c(2, 1.9))
z$variable
round(z$rss, 5)
round(z$f, 5)
z$which
# without an intercept; three best of each size, fewer where fewer exist
z <- stepwise(x2, y2, intercept = F, method = "exhaustive", nbest = 3)
round(z$rss, 5)
z$size
z$which
# the first predictor forced in
z <- stepwise(x, y, method = "exhaustive", nbest = 1, force = 1)
round(z$rss, 5)
z$which
# an exact fit ends forward selection; F to enter below F to remove, or 0
stepwise(x, 2 * x[, 1] - x[, 3], method = "forward")
stepwise(x, y, f.crit = c(1, 2))
stepwise(x, y, f.crit = c(0, 0))
cat("after\n")
