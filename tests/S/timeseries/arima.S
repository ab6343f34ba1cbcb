# ARIMA likelihood, filter, transforms and simulation through .C.
# Reference values: closed forms, NumPy (log-determinant, least squares) and
# the statsmodels state-space filter started from the same state and
# covariance as ours (predictions, their variances, the likelihood).
near <- function(a, b, tol = 1e-10) max(abs(a - b)) < tol
lik <- function(x, orders, periods, coef, method, ncond = 0, xreg = double(0), nacode = -999)
  .C("S_arimalik", as.double(x), length(x), as.double(xreg), as.integer(length(xreg) / length(x)),
     as.integer(orders), as.integer(length(periods)), as.integer(periods), as.double(coef),
     as.integer(method), as.double(nacode), as.integer(1), lik = double(1),
     regcoef = double(max(1, length(xreg) / length(x))), resid = double(length(x)),
     sigma2 = double(1), nused = integer(1), ncond = as.integer(ncond), nsing = integer(1))
flt <- function(x, orders, coef, nacode, ncond = 0) {
  n <- length(x)
  .C("S_arimaflt", as.double(x), n, as.integer(orders), as.integer(1), as.integer(1),
     as.double(coef), as.double(nacode), lik = double(1), sigma2 = double(1),
     nused = integer(1), ncond = as.integer(ncond), pred = double(n), predvar = double(n),
     filt = double(n), filtvar = double(n))
}
# AR(1), both methods: NCOND raised to 1, residuals x[t] - phi x[t-1], no log-determinant
x <- as.double(c(1, 3, 2, 5, 4, 6, 5, 8))
e <- x[-1] - 0.5 * x[-8]
for (m in 0:1) {
  r <- lik(x, c(1, 0, 0), 1, 0.5, m)
  print(c(r$ncond, r$nused, r$nsing))
  print(c(near(r$resid[1:7], e), near(r$lik, 7 * log(mean(e^2))), near(r$sigma2, mean(e^2))))
}
# two extra conditioning values drop two residuals and their log terms
r <- lik(x, c(1, 0, 0), 1, 0.5, 0, ncond = 3)
c(r$ncond, r$nused, near(r$resid[1:5], e[3:7]))
# MA(1): the log-determinant of the tridiagonal covariance (NumPy slogdet)
ma <- as.double(c(0.3, -1.2, 0.8, 1.5, -0.4, 0.9, -0.7, 0.2, 1.1, -0.5))
r <- lik(ma, c(0, 0, 1), 1, 0.6, 0)
c(r$nused, near(r$lik - r$nused * log(r$sigma2), 0.44627394037141144))
# the Kalman filter gives the same likelihood for a series without gaps
r1 <- lik(ma, c(0, 0, 1), 1, 0.6, 1)
c(r1$nused, near(r1$lik, r$lik), near(r1$sigma2, r$sigma2))
# ARMA(1,1) with missing values (code 9999) against statsmodels
y <- as.double(c(0.5, 1.2, -0.3, 9999, 0.8, 1.7, 9999, 9999, -0.6, 0.4, 1.0, -1.1))
r <- lik(y, c(1, 0, 1), 1, c(0.6, 0.4), 1, nacode = 9999)
c(r$nused, near(r$lik, -0.37421075049871705))
f <- flt(y, c(1, 0, 1), c(0.6, 0.4), 9999)
c(f$nused, f$ncond, near(f$lik, r$lik))
f$pred[1] == 9999 && f$predvar[1] == 9999 && f$filt[1] == 9999 && f$filtvar[1] == 9999
near(f$pred[-1], c(0.3, 0.4096551724137931, 0.09773279352226724, 0.05863967611336034,
  0.19520200072165333, 0.42187150502297455, 0.2531229030137847, 0.15187374180827082,
  -0.07480249141401096, 0.05163746293579677, 0.2211523866608469))
near(f$predvar[-1], c(1.16, 1.0220689655172415, 1.0034547908232119, 1.0412437246963564,
  1.0063376093367011, 1.0010076315189498, 1.0403627473468218, 1.0545305890448557,
  1.0082737232450314, 1.0013129328759502, 1.0002097938149552))
# FILT = PRED at missing values; FILT = x and FILTVAR = 0 elsewhere
miss <- y == 9999
all(f$filt[miss] == f$pred[miss]) && all(f$filtvar[miss] == f$predvar[miss])
near(f$filt[-1][!miss[-1]], y[-1][!miss[-1]], 1e-14) && all(f$filtvar[-1][!miss[-1]] == 0)
# a regressor: least squares on the filtered columns (NumPy lstsq)
z <- as.double(c(0.5, 1, -1, 2, 0, 1.5, -0.5, 1))
for (m in 0:1) {
  r <- lik(x, c(1, 0, 0), 1, 0.5, m, xreg = z)
  print(c(r$nsing, near(r$regcoef, 1.2955465587044532), near(r$sigma2, 7.0127241179872755),
    near(r$lik, 13.634083610856754)))
}
# a zero regressor column makes the triangular factor singular
lik(x, c(1, 0, 0), 1, 0.5, 0, xreg = double(8))$nsing
# an unknown method, a series too short to leave a residual, and a missing
# conditioning observation are errors
lik(x, c(1, 0, 0), 1, 0.5, 2)
lik(x[1:2], c(1, 1, 0), 1, 0.5, 0)
lik(as.double(c(-999, 1, 2, 3)), c(1, 0, 0), 1, 0.5, 1)
# the model record: (1,1,1) with coefficients (0.5, 0.3), and a seasonal product,
# seen through the residuals of method 0 (filter by phi*delta)
r <- lik(x, c(1, 1, 0), 1, 0.5, 0)
c(r$ncond, near(r$resid[1:6], x[3:8] - 1.5 * x[2:7] + 0.5 * x[1:6]))
r <- lik(as.double(1:20)^2 / 10, c(1, 0, 0, 1, 0, 0), c(1, 4), c(0.5, 0.2), 0)
xx <- as.double(1:20)^2 / 10
c(r$ncond, near(r$resid[1:15], xx[6:20] - 0.5 * xx[5:19] - 0.2 * xx[2:16] + 0.1 * xx[1:15]))
# transforms: 0.5 <-> log 3; a coefficient of 1 fails; AR(2) round trip
tr <- function(orders, code, x) .C("S_arima_trans", as.integer(orders), as.integer(length(orders) / 3),
  0, as.integer(code), as.double(x), out = double(length(x)), fail = integer(1))[c("out", "fail")]
near(tr(c(1, 0, 0), c(-1, 0), 0.5)$out, log(3))
near(tr(c(1, 0, 0), c(1, 0), log(3))$out, 0.5)
tr(c(1, 0, 0), c(-1, 0), 1)$fail
u <- tr(c(2, 0, 1), c(-1, 0), c(0.5, 0.3, 0.9))
c(u$fail, u$out[3] == 0.9)
near(tr(c(2, 0, 1), c(1, 0), u$out)$out, c(0.5, 0.3, 0.9))
# a long polynomial (order 60) goes back and forth
p <- as.double(0.5^(1:60) / 4)
fw <- tr(c(60, 0, 0), c(-1, 0), p)
fw$fail
back <- tr(c(60, 0, 0), c(1, 0), fw$out)
near(back$out, p, 1e-12)
