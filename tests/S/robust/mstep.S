# The final M-step of MM regression by reweighted least squares, scale held
# fixed, against statsmodels' RLM (same start, same fixed scale), and its
# edge cases; least-squares references from NumPy.
near <- function(a, b, tol = 1e-9) all(abs(a - b) <= tol * (1 + abs(b)))
x <- c(0.86, 2.37, 8.01, 5.82, 0.94, 4.33, 4.79, 1.6, 7.35, 1.14, 3.91, 5.17, 4.31, 5.87, 7.38,
	9.56, 2.84, 6.49, 6.96, 2.93, 0.01, 9.73, 2.98, 3.14, 8.92, 5.85, 4.71, 7.73, 0.3, 7.07)
y <- c(8.99, 10.04, 13.45, 12.2, 1.52, 3.5, 1.98, 2.31, 4.2, 0.74, 3.09, 3.94, 2.93, 3.4, 4.7,
	5.75, 3.12, 4.62, 4.58, 3.02, 0.9, 5.4, 2.78, 2.86, 5.35, 3.53, 3.47, 3.62, 1.5, 4.78)
X <- cbind(1, x)
storage.mode(X) <- "double"
mstep <- function(X, y, theta, sigma, ipsi, xk, maxit = 500, psp0 = 1, isigma = 0, tol = 1e-13) {
	n <- as.integer(nrow(X))
	p <- as.integer(ncol(X))
	nc <- as.integer(p * (p + 1) / 2)
	cov <- double(nc)
	cov[(1:p) * (2:(p + 1)) / 2] <- 1
	.Fortran("s_rwagmm", X, as.double(y), theta = as.double(theta), rep(1.0, n), cov,
		as.double(psp0), as.double(sigma), n, p, n, 0:0, nc, as.double(tol), as.double(1),
		as.double(1e-10), 1:1, as.integer(isigma), 1:1, as.integer(maxit), 50:50, nit = integer(1),
		sigmaf = double(1), rs = double(n), delta = double(p), double(n), double(p), double(p),
		double(p), integer(p), double(n), double(n * p), as.integer(ipsi), as.double(xk),
		as.double(0.5), as.double(0.6745))
}
ols <- c(2.50103649686031, 0.4000762220884235)
s <- 1.4597054013306163
h <- mstep(X, y, ols, s, 3, 1.345)
near(h$theta, c(1.6193182085254334, 0.4233072108364213), 1e-8)
h$sigmaf == s
near(h$rs, y - X %*% h$theta)
b <- mstep(X, y, ols, s, 2, 4.685, psp0 = 6 / 4.685^2)
near(b$theta, c(1.2112231174906565, 0.44651091995016745), 1e-8)
# one step only
mstep(X, y, ols, s, 3, 1.345, maxit = 1)$nit
# an observation with residual exactly 0 gets the weight psp0: with Huber's
# constant above every residual the step is least squares with that weight
x6 <- as.double(1:6)
y6 <- c(1, 3, 2, 5, 4, 7)
X6 <- cbind(1, x6)
storage.mode(X6) <- "double"
start <- c(1, 0)
near(mstep(X6, y6, start, 1, 3, 100, maxit = 1, psp0 = 0)$theta, c(0.2, 1))
near(mstep(X6, y6, start, 1, 3, 100, maxit = 1, psp0 = 1)$theta, c(0.06666666666666667, 1.0285714285714285))
# a column twice another: the minimum-length step keeps the ratio 1 : 2
Xd <- cbind(1, x6, 2 * x6)
storage.mode(Xd) <- "double"
d <- mstep(Xd, y6, double(3), 1, 3, 100, maxit = 1)
near(d$theta[3] / d$theta[2], 2)
near(d$theta, c(0.06666666666666667, 0.20571428571428571, 0.41142857142857143))
# a median scale that collapses to 0 is written, and the count turns negative
yc <- c(2, 3, 4, 5, 6, 7, 9, 1, 12, 0)
Xc <- cbind(1, 1:10)
storage.mode(Xc) <- "double"
cz <- mstep(Xc, yc, c(1, 1), 1, 3, 1.345, isigma = 2)
cz$sigmaf
cz$nit
