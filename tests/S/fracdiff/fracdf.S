# Fractionally differenced ARIMA: simulation, estimation and covariance.
# Reference values come from an independent NumPy/SciPy computation: fractional
# noise as the Cholesky factor of the Toeplitz matrix of the closed-form
# autocovariances applied to the same deviates, the likelihood criterion by
# its own Durbin-Levinson recursion, maximised with scipy.optimize, and the
# covariance as the inverse of a finite-difference Hessian.
lcg <- function(n, seed) { u <- double(n); s <- seed
  for(i in 1:n) { s <- (16807 * s) %% 2147483647; u[i] <- s / 2147483647 }
  qnorm(u) }
near <- function(a, b, tol) all(abs(a - b) <= tol * (1 + abs(b)))
mach <- list(2.220446049250313e-16, 2.2250738585072014e-308, 1.7976931348623157e308, 1:1)
fit <- function(x, p, q, M, lenw = 5000, dtol = 0., d = 0.1)
  .Fortran("fracdf", x, length(x), M = as.integer(M), as.integer(p), as.integer(q),
    dtol = dtol, c(0., 0.5), hood = 0., d = d, ar = double(max(p, 1)), ma = double(max(q, 1)),
    w = double(lenw), as.integer(lenw), mach[[1]], mach[[2]], mach[[3]], mach[[4]], info = 0:0)
sim <- function(n, p, q, ar, ma, d, mu, z)
  .Fortran("fdsim", as.integer(n), as.integer(p), as.integer(q), as.double(ar),
    as.double(ma), as.double(d), as.double(mu), y = z, s = double(length(z)))$s[1:n]
# d = 0 without ARMA terms returns the deviates plus the mean; an AR(1) filter from a zero start
sim(5, 0, 0, 0, 0, 0, 2, as.double(1:5))
sim(5, 1, 0, 0.5, 0, 0, 0, as.double(1:5))
n <- 300
s <- sim(n, 0, 0, 0, 0, 0.3, 0, lcg(n, 12345))
near(s[c(1, 50, 300)], c(-1.492812456218025, 0.4591201708242007, -0.8920333377260824), 1e-10)
x <- as.single(s)
# M >= n: the exact recursion throughout; hood and d of the criterion's maximum
f <- fit(x, 0, 0, 400)
f$info
near(f$hood, -423.8582290972119, 1e-9)
near(f$d, 0.2691991747377384, 2e-4)
f$dtol
cv <- .Fortran("fdcov", x, f$d, delta = 0., hd = double(1), cov = double(1), 1:1, w = f$w, info = 0:0)
cv$info
cv$delta > 0 && cv$delta < 1e-4
cv$cov == -1 / cv$hd
near(cv$cov, 0.0021226716581440146, 1e-2 * 0.0021226716581440146)
abs(f$d - 0.3) < 3 * sqrt(cv$cov)
# the default M = 100 < n uses the tail approximation; the estimate stays close
f100 <- fit(x, 0, 0, 0)
c(f100$M, f100$info)
abs(f100$d - f$d) < 0.01
# ARFIMA(1, 0.2, 1) with mean 1
s2 <- sim(n, 1, 1, 0.5, -0.3, 0.2, 1, lcg(n + 1, 777))
near(s2[c(1, 300)], c(-1.2821815221501667, 4.121922310316491), 1e-10)
x2 <- as.single(s2)
f2 <- fit(x2, 1, 1, 400, dtol = 0.5)
f2$dtol
f2 <- fit(x2, 1, 1, 400)
f2$info
near(f2$hood, -432.69559352597696, 1e-9)
near(c(f2$d, f2$ar, f2$ma), c(0.2438114501845349, 0.43475078129772166, -0.2658423623048759), 1e-3)
h <- .Fortran("fdhpq", cov = double(9), 3:3, f2$w)$cov
h[c(1:4, 6, 7)]
cv2 <- .Fortran("fdcov", x2, f2$d, delta = 0., hd = double(3), cov = h, 3:3, w = f2$w, info = 0:0)
cv2$info
V <- matrix(cv2$cov, 3)
all(V == t(V))
ref <- matrix(c(0.014102889126587933, -0.016617785787146153, -0.002177545896631298,
  -0.016617785787146157, 0.026261277789599174, 0.00810982263990465,
  -0.0021775458966312978, 0.00810982263990465, 0.008113627358520835), 3)
max(abs(V - ref)) < 0.01 * max(abs(ref))
abs(f2$d - 0.2) < 3 * sqrt(V[1, 1])
# a workspace too short names the shortfall and gives info 1
fit(x, 0, 0, 400, lenw = 1000)$info
# d = 0.5 needs gamma(0): the series is all zero; d = 1.5 needs gamma(-2)
sim(3, 0, 0, 0, 0, 0.5, 1, as.double(1:3))
sim(3, 0, 0, 0, 0, 1.5, 1, as.double(1:3))
