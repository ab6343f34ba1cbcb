# Calls with counts that do not fit their vectors, and orders, periods and
# jumps outside what the routines can work with: each is refused with an
# error naming the routine and the argument, before anything is read or
# written past a vector (before, these read and wrote past their vectors,
# wrote before the work polynomial for a negative period, hung for a jump
# of 0 and divided by zero for no series).
lik <- function(x, orders, periods, coef, ncoef = length(periods))
  .C("S_arimalik", as.double(x), length(x), double(0), 0:0, as.integer(orders),
     as.integer(ncoef), as.integer(periods), as.double(coef), 0:0, -999., 1:1,
     lik = double(1), regcoef = double(1), resid = double(length(x)), sigma2 = double(1),
     nused = integer(1), ncond = integer(1), nsing = integer(1))$lik
x <- as.double(c(1, 3, 2, 5, 4, 6, 5, 8))
lik(x, c(1, 0, 0), 1, 0.5)
lik(x, c(1, 0, 0), 0, 0.5)
lik(x, c(1, 0, 0), -3, 0.5)
lik(x, c(-1, 0, 0), 1, 0.5)
lik(x, c(1, -2, 0), 1, 0.5)
lik(x, c(3, 0, 0), 1, 0.5)
lik(x, c(1, 0), 1, 0.5)
lik(x, c(1, 0, 0, 1, 0, 0), 1, c(0.5, 0.2), ncoef = 2)
lik(x, c(1, 0, 0), 1, 0.5, ncoef = -1)
lik(x, c(0, 0, 1), 1e9, 0.5)
.C("S_arimalik", x, 9:9, double(0), 0:0, c(1:1, 0:0, 0:0), 1:1, 1:1, 0.5, 0:0, -999., 1:1,
   double(1), double(1), double(8), double(1), integer(1), integer(1), integer(1))[[12]]
.C("S_arimalik", x, 8:8, double(0), 0:0, c(1:1, 0:0, 0:0), 1:1, 1:1, 0.5, 0:0, -999., 1:1,
   double(1), double(1), double(3), double(1), integer(1), integer(1), integer(1))[[12]]
.C("S_arimaflt", x, 8:8, c(1:1, 0:0, 0:0), 1:1, 1:1, 0.5, -999., double(1), double(1),
   integer(1), integer(1), double(8), double(8), double(8), double(4))[[8]]
sim <- function(start, nstart, innov, orders, coef, out = length(innov))
  .C("S_arimasim", as.double(start), as.integer(nstart), as.double(innov), length(innov),
     as.integer(orders), 1:1, 1:1, as.double(coef), x = double(out))$x
sim(0, 0, c(1, 0, 0), c(1, 0, 0), 0.5)
sim(double(0), 0, c(1, 0, 0), c(1, 0, 0), 0.5)
sim(0, 5, c(1, 0, 0), c(0, 1, 0), double(0))
sim(0, 0, c(1, 0, 0), c(1, 0, 0), 0.5, out = 2)
tr <- function(orders, trans, inp, out = length(inp))
  .C("S_arima_trans", as.integer(orders), as.integer(length(orders) / 3), 0:0, as.integer(trans),
     as.double(inp), out = double(out), fail = 0:0)$out
tr(c(1, 0, 0), c(-1, 0), 0.5)
tr(c(3, 0, 0), c(-1, 0), 0.5)
tr(c(1, 0, 0), -1, 0.5)
tr(c(2, 0, 0), c(1, 0), c(0.5, 0.3), out = 1)
.C("S_gen_kal", 2:2, c(0.5, 0, 0, 0.5), c(1., 0., 0., 1.), c(1., 0.), 0., double(2), double(3), 3:3,
   c(1., 2., 3.), 0:0, double(0), 0:0, 3:3, double(3), -999., double(1), integer(1))[[16]]
# seasonal-trend decomposition: a period longer than the series, a jump of 0,
# a short work array
stl <- function(y, np, sj = 1, tj = 1, lj = 1, wl = (length(y) + 2 * max(2, np)) * 5) {
  n <- length(y)
  .Fortran("stl", as.single(y), as.integer(n), as.integer(np), 7:7, 23:23, 13:13, 1:1, 1:1, 1:1,
    as.integer(sj), as.integer(tj), as.integer(lj), 2:2, 0:0, rw = single(n), season = single(n),
    trend = single(n), single(wl))$trend
}
y <- sin(1:24 * pi / 6) + 1:24 / 10
max(abs(stl(y, 12) - 1:24 / 10)) < 1e-5
stl(y[1:5], 12)
stl(y[1:1], 1)
stl(y, 12, tj = 0)
stl(y, 12, sj = -1)
stl(y, 12, lj = 0)
stl(y, 12, wl = 10)
.Fortran("stless", as.single(y), 24:24, 7:7, 1:1, 0:0, 0:0, single(24), ys = single(24),
  single(24))$ys
# polynomial zeros: fewer coefficients than the degree, short work arrays
.Fortran("cpoly", c(1., -3., 2.), double(3), 5:5, zr = double(5), zi = double(5), fail = 0:0)$fail
.Fortran("cpoly", c(1., -3., 2.), double(3), 2:2, zr = double(1), zi = double(2), fail = 0:0)$fail
.Fortran("cpolyscr", c(1., -3., 2.), double(3), 2:2, zr = double(2), zi = double(2), fail = 0:0,
  double(3), double(3), double(3), double(3), double(3), double(3), double(3), double(3),
  double(3), double(1))$fail
# autoregression: no series (a division by zero before), short covariances
.Fortran("mrauto8", 10:10, 10:10, 0:0, 2:2, double(10), 0:0, double(1), double(1), double(1),
  double(1), double(1), double(10), double(1), double(1), double(1), double(1), double(3),
  double(3), 1:1)[[6]]
.Fortran("mrauto8", 10:10, 5:5, 1:1, 2:2, double(10), 0:0, double(1), double(2), double(2),
  double(3), double(3), double(10), double(1), double(1), double(1), double(1), double(3),
  double(3), 1:1)[[6]]
.Fortran("ar8", 20:20, 2:2, 3:3, double(12), 0:0, double(4), double(12), double(4), double(4),
  double(12), double(12), double(4), double(4), double(4), double(4), double(12), 0:0)[[5]]
# spectra: more observations than the transform length, a kernel shorter
# than its count, too few frequency rows
.Fortran("pgram8", as.double(1:16), 16:16, 20:20, 16:16, 1:1, 1., 1:1, 0., spec = double(18),
  1., double(16), double(16), double(16), double(16), 0., 0., 0:0)$spec[1]
.Fortran("pgram8", as.double(1:16), 16:16, 16:16, 16:16, 1:1, c(0.25, 0.5), 3:3, 0.,
  spec = double(18), 1., double(16), double(16), double(16), double(16), 0., 0., 0:0)$spec[1]
.Fortran("arspec8", 1:1, 1:1, 1., 0.5, 2:2, 1., spec = double(2), double(2), double(2), 0:0)$spec
.Fortran("daniell8", 5:5, 1:1, kernel = double(5), 5:5, double(3), double(5))$kernel
.Fortran("daniell8", 3:3, 1:1, kernel = double(1), 0:0, double(3), double(1))$kernel
.Fortran("recfil8", as.double(1:5), 1., 0., 5:5, 2:2, y = double(5))$y
.Fortran("lopass8", as.double(1:9), 9:9, 0.5, 2:2, w = double(3))$w
# series: a union with decreasing end positions, an intersection with a
# short index, a lag into a short output
.C("S_rts_union", 2:2, c(5:5, 3:3), integer(5), double(5), rep(1., 6), 1e-6)[[1]]
.C("S_ts_intersect", 2:2, c(3:3, 3:3), index = integer(2), as.double(c(1, 2, 3, 2, 3, 4)), 0., 0., 0.01)$index
.C("S_timeser_lag", as.double(1:3), 3:3, 1:1, 1:1, 1:1, out = double(2))$out
