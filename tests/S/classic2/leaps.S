# All-subsets regression by leaps and bounds; the values are checked against
# least squares over every subset (from the same single-precision
# cross-products).
x <- matrix(c(4.08, -0.43, 0.45, -0.78, 0.05, 1.08, -1.77, 1.34, 0.55, -0.11, -0.41, -1.57,
	-3.28, -1.83, 0.66, -2.1, 3.36, -1.28, -1.19, -3.46, -0.63, 0.27, 3.0, 1.07, -1.96, -5.11,
	-4.04, -0.71, 0.96, 3.09, 3.87, -0.58, -5.66, 1.4, 2.81, -1.85, 0.46, 0.12, 1.42, -1.22,
	2.81, 1.51, -1.6, -0.64, -0.01, 0.59, -0.22, 2.99, -4.56, -1.6, 0.84, -0.46, -0.56, -0.48,
	1.09, -0.54, 1.77, 2.04, -0.89, 1.49, 1.17, -4.99, -1.93, 2.31, 3.18, -0.04, 1.51, -1.6,
	0.45, 2.43, -0.49, 1.09, -4.08, 2.35, 0.09, -1.14, -1.73, -1.34, 1.92, -1.01, -0.49, 1.16,
	-1.92, -2.15, 0.39, 1.17, 1.38, 1.51, -4.32, -2.38, -0.74, 2.28, 2.74, 1.15, 1.51, 1.63,
	0.45, -0.68, 2.13, 1.28, -0.91, 6.65, -2.11, -0.4, -0.37, 2.0, 0.18, -3.34, 0.05, 2.22,
	-0.43, 0.98, -4.07, -1.0, 0.71, -3.44, 0.7, -2.92, -2.5, 0.43, -1.59, 5.1, -1.22, -2.6,
	4.1), 25)
y <- c(4.19, 3.03, 1.33, 2.2, 1.51, 6.49, -4.6, -2.26, 2.34, 2.58, -0.85, 3.86, -4.03, -3.54,
	-1.97, -3.57, 5.74, 1.5, -2.67, -7.01, -1.09, 0.95, 10.51, -1.3, -0.86)
# R-squared: the two best of each size, best first
z <- leaps(x, y, method = "r2", nbest = 2)
z$size
z$which
round(z$r2, 3)
# every subset of each size when nbest is large enough: 5, 10, 10, 5, 1
z <- leaps(x, y, method = "r2", nbest = 10)
z$size
round(z$r2[z$size == 2], 3)
# Cp and adjusted R-squared: the three best over all sizes are in the output
z <- leaps(x, y, method = "Cp", nbest = 3)
o <- order(z$Cp)[1:3]
round(z$Cp[o], 3)
z$which[o, ]
z <- leaps(x, y, method = "adjr2", nbest = 3)
o <- order(-z$adjr2)[1:3]
round(z$adjr2[o], 3)
z$size[o]
# a predictor that is the sum of two others is dropped with a warning line
z <- leaps(cbind(x, x[, 1] + x[, 2]), y, method = "r2", nbest = 1, tol = 1e-4)
z$size
# two predictors: refused by leaps in its own words; the routine itself
# still refuses them as out of bounds
leaps(x[, 1:2], y)
.Fortran("leaps", single(9), as.integer(2), as.integer(3), as.integer(10), as.integer(3),
	as.integer(1), as.single(1e-6), integer(2), single(2), integer(2), integer(1), single(100),
	integer(100))
cat("after\n")
