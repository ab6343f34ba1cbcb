# Weighted least squares in single precision, against numpy.linalg.lstsq on
# the rows scaled by the square roots of the weights.
t <- 1:8
x <- as.single(cbind(1, t, t * t / 10))
y <- as.single(c(2.1, 3.9, 6.2, 7.8, 10.1, 12.2, 13.8, 16.3))
w <- as.single(c(1, 2, 0.5, 0, 1, 3, 1, 2))
wls <- function(x, y, wflag, w, n = 8:8, p = 3:3)
  .Fortran("wls", n, p, x, y, as.integer(wflag), w, double(max(1, n * p)), integer(max(1, p)), double(max(1, p)),
    double(max(1, p)), double(n), ierr = -5:-5, coef = as.single(c(7, 7, 7)), resid = as.single(rep(9, 8)))
near <- function(a, b, tol) all(abs(a - b) <= tol * (1 + abs(b)))
r <- wls(x, y, 0, w)
r$ierr
near(r$coef, c(0.14642803073506652, 1.9178575207763962, 0.10714238302369461), 1e-5)
near(r$resid, c(0.025000114659081696, -0.12499993076852345, 0.20357107403402974,
  -0.18928573849817276, 0.09642878929344256, 0.16071408520428676, -0.296428172468973,
  0.12499977854477251), 1e-5)
# weighted: the row with weight 0 leaves the fit but keeps its residual
r <- wls(x, y, 1, w)
r$ierr
near(r$coef, c(0.004795591242763042, 1.9928438654383733, 0.04406002567208156), 1e-5)
near(r$resid, c(0.09795444531856923, -0.10810723728352833, 0.17701859965285305,
  -0.24666690438719563, 0.02083539885489394, 0.07952493717453102, -0.37059658857160294,
  0.07046855380758288), 1e-5)
# all weights zero or negative: ierr 1, coef and resid untouched
r <- wls(x, y, 1, as.single(c(0, 0, -1, 0, 0, 0, 0, 0)))
c(r$ierr, r$coef, r$resid)
# p > n and p < 1 are refused with -1
wls(x, y, 0, w, n = 2:2)$ierr
wls(x, y, 0, w, p = 0:0)$ierr
# p = n: an exact fit
r <- wls(as.single(c(1, 1, 1, 2)), as.single(c(3, 5)), 0, as.single(1), n = 2:2, p = 2:2)
c(r$coef[1:2], max(abs(r$resid[1:2])) < 1e-6)
