# Fractional ARIMA calls with vectors shorter than their counts, orders below
# 0, too short a series or too few exact lags: refused with an error naming
# the argument (before, a workspace shorter than lenw crashed the session and
# the others read or wrote past their vectors).  The covariance routine
# refuses to run before any fit.
mach <- list(2.220446049250313e-16, 2.2250738585072014e-308, 1.7976931348623157e308, 1:1)
fit <- function(x, p, q, M, lenw = 5000, w = double(lenw), ar = double(max(p, 1)),
                ma = double(max(q, 1)), drange = c(0., 0.5))
  .Fortran("fracdf", x, length(x), M = as.integer(M), as.integer(p), as.integer(q),
    dtol = 0., drange, hood = 0., d = 0.1, ar = ar, ma = ma, w = w, as.integer(lenw),
    mach[[1]], mach[[2]], mach[[3]], mach[[4]], info = 0:0)
x <- as.single(sin(1:50) + (1:50) / 100)
.Fortran("fdcov", x, 0.3, delta = 0., hd = double(1), cov = double(1), 1:1, w = double(5000),
  info = 0:0)$info
fit(x, 0, 0, 100, w = double(10))$info
fit(x, 0, 0, 1)$info
fit(as.single(1), 0, 0, 100)$info
fit(x, -1, 0, 100)$info
fit(x, 0, -2, 100)$info
fit(x, 2, 0, 100, ar = 0.)$info
fit(x, 0, 0, 100, drange = 0.5)$info
f <- fit(x, 0, 0, 100)
f$info
.Fortran("fdcov", x, f$d, delta = 0., hd = double(1), cov = double(1), 1:1, w = double(100),
  info = 0:0)$info
.Fortran("fdcov", x[1:10], f$d, delta = 0., hd = double(1), cov = double(1), 1:1, w = f$w,
  info = 0:0)$info
sim <- function(n, p, q, ar, ma, d, mu, z, s = double(length(z)))
  .Fortran("fdsim", as.integer(n), as.integer(p), as.integer(q), as.double(ar),
    as.double(ma), as.double(d), as.double(mu), y = z, s = s)$s
sim(5, 2, 0, 0.5, 0., 0.2, 2., as.double(1:5))
sim(5, 0, 2, 0., 0.5, 0.2, 2., as.double(1:5))
sim(5, 0, 0, 0., 0., 0.2, 2., as.double(1:3))
sim(5, 0, 0, 0., 0., 0.2, 2., as.double(1:5), s = double(2))
sim(5, -1, 0, 0., 0., 0.2, 2., as.double(1:5))
# one value: sqrt(gamma(1 - 2d)) / gamma(1 - d) times the deviate, plus the mean (mpmath)
abs(sim(1, 0, 0, 0., 0., 0.3, 2., 1.5) - 3.7210537875942489) < 1e-14
