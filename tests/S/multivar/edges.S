# Hulls of long runs of collinear points, large point sets and bad
# coordinates; the equal-correlation and proportional covariance models of
# matrices that are singular in a common direction.  Hull vertices from
# SciPy's ConvexHull (make_edges.py beside this file).
k <- 1:10^6
x <- (k * 7919) %% 1000003
y <- (k * k) %% 999983
h <- chull(x, y)
all(sort(h) == c(1, 7071, 23993, 62257, 90542, 137265, 157091, 167951, 200343, 341332, 400686,
	413311, 418741, 460045, 511426, 514713, 516984, 533781, 539938, 634678, 651726, 658671,
	682664, 698954, 725220, 799640, 821948, 893171, 904031, 914007, 947849, 949744, 999983))
# collinear runs: on a line, on a line through the origin with random x,
# equal, vertical, horizontal; each has no hull and one peeling layer
n <- 10^5
u <- runif(n)
chull(1:n, 2 * (1:n) + 1)
chull(u, u)
chull(u, -0.25 * u)
chull(rep(3, n), rep(-1, n))
chull(rep(3, n), u)
chull(u, rep(-1, n))
chull.peel(1:n, 2 * (1:n) + 1)$count
# a long line and one point off it at the end: a triangle
sort(chull(c(1:n, 5), c(2 * (1:n) + 1, 0)))
# points on a line up to rounding: no hull; one point raised off such a line
# by a millionth of its length or more: a triangle
x <- seq(0, 1, length = 1000)
chull(x, 3 * x + 2)
chull((1:1000) / 7, (1:1000) / 70)
for(t in c(1e-3, 1e-6)) {
	y <- 3 * x + 2
	y[500] <- y[500] + 3 * t
	print(sort(chull(x, y)))
}
# two points, one point, none
chull(c(1, 2), c(3, 5))
chull(1, 1)
chull(double(0), double(0))
# coordinates that are not finite numbers
chull(c(0, Inf, 0, 1), c(0, 0, 1, 1))
chull(c(0, 1, 0, 1), c(0, 0, -Inf, 1))
chull(c("a", "b", "c"), c(1, 2, 3))
chull(c(1, NA, 0), c(1, 0, 1))
# two groups whose covariance matrices both leave out the direction (1, -1):
# the likelihood grows without bound, so neither model has a fit
S1 <- matrix(c(1, 1, 1, 1), 2)
S2 <- matrix(c(2, 2, 2, 2), 2)
cov.ecm(list(S1, S2), c(10, 10))
cov.pcm(list(S1, S2), c(10, 10))
cov.pcm(array(c(S1, 3 * S1, 0.5 * S1), c(2, 2, 3)), c(5, 6, 7))
# each matrix singular, their sum not (groups with fewer cases than
# variables): the fit goes ahead
S3 <- matrix(c(1, -1, -1, 1), 2)
f <- cov.pcm(list(S1, S3), c(10, 10))
c(f$rank, f$status < 4)
f <- cov.ecm(list(S1, S3), c(10, 10))
c(f$rank, f$status < 4)
# the smallest ellipse around 7 points, against Khachiyan's algorithm; the
# routine's pass limit is fixed, so there is no maxit to give
P <- cbind(c(0, 3, 1, 2.5, 0.5, 1.5, -0.5), c(0, 0.5, 2, 2.5, 1.2, 1, 1.5))
e <- ellipsoidhull(P, tol = 1e-9)
max(abs(e$center - c(1.4317475949222676, 1.192684782766299))) < 1e-4
max(abs(e$cov * e$d2 - c(4.5773525925887, 0.634569356311497, 0.634569356311497,
	1.8780402661604156))) < 1e-4
ellipsoidhull(P, maxit = 10)
# a missing value in one of the matrices is named by its place
diag2 <- matrix(c(2, 0, 0, 2), 2)
cov.pcm(list(diag2, matrix(c(1, NA, NA, 1), 2)), c(5, 5))
common.pc(list(matrix(c(1, 0, 0, NA), 2), diag2), c(5, 5))
# one variable: the interval from the smallest to the largest value (the
# iteration swings between the ends there)
e <- ellipsoidhull(cbind(c(1, 2, 3, 10)))
c(e$center, e$cov, e$d2, e$prob, e$ierr)
e <- ellipsoidhull(cbind(c(0.3, -2, 5, 5, 1)))
c(e$center, e$cov, e$d2, e$prob, e$ierr)
