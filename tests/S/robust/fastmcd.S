# Minimum covariance determinant through .C("S_fastmcd"): limits, the
# univariate case, exact fits on hyperplanes, the raw determinant against an
# exhaustive search (NumPy over all 792 subsets) and the support against
# scikit-learn's MinCovDet on contaminated data.
near <- function(a, b, tol = 1e-9) all(abs(a - b) <= tol * (1 + abs(b)))
mcd <- function(x, h, ntrial = 500) {
	x <- as.matrix(x)
	storage.mode(x) <- "double"
	n <- nrow(x)
	p <- ncol(x)
	.C("S_fastmcd", x = x, n, p, as.integer(h), as.integer(ntrial), cov = double(p * p),
		center = double(p), best = integer(h), det = double(1), wt = integer(n), code = integer(1),
		plane = double(5 * p), count = integer(1), adjcov = double(p * p), n)
}
.C("S_fastmcd", double(51), 1:1, 51:51, 1:1, 1:1, double(1), double(1), integer(1), double(1),
	integer(1), code = 0:0, double(1), count = integer(1), double(1), 1:1)[c("code", "count")]
.C("S_fastmcd", double(22), 11:11, 2:2, 6:6, 1:1, double(4), double(2), integer(6), double(1),
	integer(11), code = 0:0, double(10), count = integer(1), double(4), 10:10)[c("code", "count")]
# univariate: h/n = 0.6 rounds to the fifth factor, 2.1587; every window of 6 ties
u <- mcd(1:10, 6)
u$center
near(u$adjcov, sqrt(17.5 / 6))
near(u$cov / u$adjcov, 2.1587, 1e-7)
# h/n = 0.3 lies below the table: the first factor, 2.6477
u3 <- mcd(c(1, 2, 4, 7, 11, 16, 22, 29, 37, 46), 3)
near(u3$cov / u3$adjcov, 2.6477, 1e-7)
u3$center
# a constant column: the whole sample lies on a hyperplane
set.seed(5)
xc <- cbind(rnorm(20), 3)
z <- mcd(xc, 11)
z$code
z$count
round(abs(z$plane[c(1, 6)]), 10)
# 60 of 100 points on a line, h = 51: code 2 and the data back in their units
t <- runif(60) * 10
xl <- rbind(cbind(t, 2 * t + 1), cbind(runif(40) * 20, runif(40) * 40))
z <- mcd(xl, 51)
z$code
z$count
sum(z$wt[1:60])
sum(z$wt)
near(z$x, xl, 1e-13)
near(z$center, c(mean(t), 2 * mean(t) + 1))
near(abs(z$plane[c(1, 6)]), c(2, 1) / sqrt(5))
# n = 12, h = 7: the raw determinant of the exhaustive search
x12 <- matrix(c(4.0, 3.7, 3.5, 0.1, -0.5, 0.5, 0.1, -0.0, -1.3, -1.9, -1.8, -1.3, 4.3, 3.1, 3.0,
	1.3, -0.6, 0.4, -0.9, 0.7, -0.5, -1.3, -0.2, 0.3), 12)
z <- mcd(x12, 7)
z$code
near(z$det, 0.22544166666666668)
sort(z$best)
# contaminated data: raw support and reweighting as MinCovDet (support fraction 32/60)
x <- matrix(c(6.01, 6.44, 5.9, 5.71, 6.66, 6.0, 5.24, 5.27, 6.23, 6.08, 6.32, 5.75, 0.54, -0.81, 1.1,
	-0.84, 0.53, 0.82, 0.96, 0.6, -0.25, -0.02, 0.6, -0.52, -0.18, 1.79, 0.47, 1.26, 1.3, -1.31, 2.02,
	0.7, -0.75, -0.2, 0.31, -1.28, -0.19, 0.53, -0.46, 2.57, 0.6, -0.35, 0.02, 0.33, 0.8, 0.54, 1.02,
	-0.73, -0.55, -0.34, 0.23, -0.64, 0.76, -0.82, 0.56, 0.17, -0.75, 0.62, 0.32, -0.16, -5.71, -6.38,
	-6.28, -6.53, -5.98, -6.78, -5.76, -5.85, -5.87, -5.83, -6.47, -6.55, 1.04, 0.35, -1.28, -1.73,
	-0.74, 0.63, -1.33, -1.77, 0.78, 0.34, -0.1, 1.09, 0.63, -1.57, -0.09, -1.26, -1.6, 0.24, -1.78,
	1.58, 0.3, -0.73, -0.09, -0.49, -1.44, 2.11, -1.45, -0.82, -0.83, 0.19, 0.92, -2.14, -0.59, 1.32,
	-0.11, -0.49, -0.09, -1.92, 1.08, -0.72, 1.83, 0.39, 0.54, -1.5, 0.13, 0.82, 0.09, -0.5, 5.34,
	5.63, 6.15, 5.58, 5.42, 6.89, 6.27, 6.5, 6.47, 5.94, 6.4, 6.18, -0.21, 0.25, -0.66, 0.13, 1.39,
	0.4, 0.61, 0.35, -0.44, -0.88, 0.49, 0.61, 1.26, 0.88, -1.01, 0.57, -0.3, 1.51, -0.57, 0.42,
	-0.02, 0.39, -0.22, 1.21, 1.33, 0.06, 1.32, -0.65, -0.27, 1.09, -0.42, -1.45, 0.58, 0.81, -0.7,
	-1.13, 0.25, -0.07, 0.58, 2.01, 2.13, 0.46, 0.2, -0.17, -0.47, 0.31, -0.45, 0.39), 60)
z <- mcd(x, 32)
identical(sort(z$best), as.integer(c(13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 33,
	34, 35, 41, 42, 43, 45, 47, 49, 51, 54, 55, 56, 57, 58, 59, 60)))
which(z$wt == 0)
near(z$center, c(0.2334375, -0.1028125, 0.12375))
near(z$cov * 31 / 32, c(0.38062881, -0.24750596, -0.03962227, -0.24750596, 0.69385771, 0.00456992,
	-0.03962227, 0.00456992, 0.34554219), 1e-7)
z$code
z$count
identical(z, mcd(x, 32))
