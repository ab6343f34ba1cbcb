z <- dyn.load("../../glmx/libGLMX.so")
D <- as.double
# Every routine S reaches by .C refuses a vector shorter than its counts
# say it reads or writes, and a count that is negative or NA, before it
# touches them; each right-size call gives the value worked by hand.
# The distribution functions: Phi(-1) at x = 1 with mean 0 and sd 1.
d <- function(m, x = 1, a = 0, b = 1)
  .C("glmxDistStats", 2L, 0L, as.integer(m), x = as.double(x), as.double(a), as.double(b),
     double(1), NAOK = T)$x
abs(d(1) - 0.15865525393145707) < 1e-15
d(40000)
d(-1)
d(NA)
d(1, a = double(0))
# hareq: the curve (g/5)^2 over 101 grid points reaches 0.25 at 2.5.
g <- seq(0, 5, length = 101)
hq <- function(n = 1L, m = 1L, grid = g, tab = (g / 5)^2, lev = 0.25, out = double(1))
  .C("hareq", as.integer(n), as.double(grid), as.double(tab), as.integer(m), as.double(lev),
     out = as.double(out), NAOK = T)$out
abs(hq() - 2.5) < 1e-12
hq(n = 2L)
hq(m = 3L)
hq(grid = g[1:4])
hq(out = double(0))
hq(n = NA)
hq(m = -2L)
# The spline helpers.  The cubic (x - 1)^3 beyond the knot 1, plus 2 + 3x.
sp <- function(coef = c(2, 3, 1), nk = 1L, kn = 1, n = 2L, x = c(0, 3), out = double(2))
  .C("computeSpline", as.double(coef), 4L, as.integer(nk), as.double(kn), as.integer(n),
     as.double(x), out = as.double(out), NAOK = T)$out
sp()
sp(n = 40000L)
sp(nk = 3L)
sp(coef = c(2, 3))
sp(out = 0)
sp(n = NA)
pv <- function(n = 1L, k = 4L, a = c(-2.5, 1.5), t = c(0, 1, 2), x = 3, out = double(1))
  .C("getPSVector2", as.integer(n), as.integer(k), as.double(a), 0L, as.double(t),
     as.double(x), out = as.double(out), NAOK = T)$out
# 27 - 2.5 * 8 + 1.5 * 1
pv()
pv(n = 5L)
pv(t = c(0, 1))
pv(a = -2.5)
pv(k = 0L)
.C("getPSCoefs2", 4L, D(0:1), 0L, double(2))
.C("getPSCoefs2", 4L, D(0:2), 0L, double(1))
.C("computePowerBasis", D(c(1, 1)), 4L, 0L, 2L, 3L, D(1:3), double(4))
.C("computePowerBasis", D(1), 4L, 0L, 2L, 2L, c(0.5, 1), double(4))
.C("computePolyCoefSpline", 4L, 0L, 3L, D(0:2), integer(16), double(63))
.C("computePolyCoefSpline", 4L, 0L, 3L, D(0:2), integer(15), double(64))
.C("computePolyCoef", D(c(2, 3, 1)), 4L, 1L, D(1), double(7))
.C("computePolySpline", 2L, D(c(0, 3)), 4L, 1L, D(1), double(7), double(2))
.C("cubspl", D(0:2), double(11), 3L, 0L, 0L)
.C("computePS", D(0:2), 3L, 4L, 0L, 2L, 3L, D(0:2), double(5))
.C("computePS", D(0:2), 3L, 4L, 0L, 5L, 3L, D(0:2), double(15))
# The log-spline routines: rpqlsd's values and coefficients, nlsd1's
# observations and result vectors, five's knots, uniqMAT's matrices.
.C("rpqlsd", double(3), D(c(-1, 1)), double(4), 1L, D(0), 3L, 1L)
.C("rpqlsd", double(5), D(-1:1), double(4), 1L, D(0), 3L, 40000L)
x <- qnorm(((1:50) - 0.5) / 50)
ip <- as.integer(c(50, 50, 0, 0, 0, 0, 50, 6, 0, 4, 0, 1, 1))
lsd <- function(ip, x, type = rep(1L, 50), count = rep(1L, 50), logls = double(60),
                knots = as.double(c(-1.5, -0.5, 0.5, 1.5, double(2))))
  .C("nlsd1", ip = ip, x = x, integer(50), type, 0L, count, D(c(log(50), 0, 0, 3)), logls,
     integer(60), knots, D(rep(1, 50)))$ip[1]
lsd(ip, x)
lsd(ip, x[1:40])
lsd(ip, x, type = rep(1L, 10))
lsd(ip, x, count = 1L)
lsd(ip, x, logls = double(59))
lsd(ip, x, knots = D(c(-1, 1)))
lsd(ip[1:12], x)
ip2 <- ip; ip2[1] <- NA
.C("nlsd1", ip = ip2, x, integer(50), rep(1L, 50), 0L, rep(1L, 50), D(c(log(50), 0, 0, 3)),
   double(60), integer(60), c(-1.5, -0.5, 0.5, 1.5), D(rep(1, 50)), NAOK = T)$ip[1]
fip <- as.integer(c(5, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0))
.C("five", as.double(1:5), kn = double(3), fip, D(rep(1, 5)), integer(5))$kn
.C("five", as.double(1:5), kn = double(2), fip, D(rep(1, 5)), integer(5))$kn
.C("five", as.double(1:3), kn = double(3), fip, D(rep(1, 5)), integer(5))$kn
.C("uniqMAT", ip2 = c(3L, 0L, 0L), D(c(1, 1, 1, 2, 2, 3)), double(6), double(0), double(0),
   counts = rep(1L, 3))[c("ip2", "counts")]
.C("uniqMAT", c(3L, 0L, 0L), D(c(1, 1, 1, 2, 2)), double(6), double(0), double(0), rep(1L, 3))
.C("uniqMAT", c(3L, 1L, 0L), D(c(1, 1, 1, 2, 2, 3)), double(6), double(0), double(0), rep(1L, 3))
# The fit: a Poisson intercept fit whose response is shorter than n, and
# weights, trace and covariance shorter than their counts.
fit <- function(n = 4L, y = c(1, 2, 3, 2), w = rep(1, 4), maxDim = 1L, info = double(1),
                trace = double(30), desc = 0L, d = 0L)
  .C("glmxFitModel", as.integer(n), 1L, y = as.double(y), ncoef = 0L, as.integer(maxDim),
     as.integer(d),
     double(0), as.double(w), double(4), 1L, 5L, coef = double(1), loglik = double(1),
     double(1), as.double(info), status = 0L, integer(0), 0L, integer(0), as.integer(desc),
     integer(0), 0L, double(0), D(2), integer(0), double(0), 0L, c(1.5, 1), D(0), rep(0L, 8),
     as.double(trace), double(24), 0L, double(1), integer(4), NAOK = T)[c("ncoef", "coef")]
# The mean 2 of the counts: coefficient log 2.
r <- fit()
c(r$ncoef, abs(r$coef - log(2)) < 1e-4)
fit(n = 40000L)
fit(y = c(1, 2))
fit(w = 1)
fit(maxDim = 3L)
fit(info = double(0))
fit(trace = double(29))
fit(desc = 3L)
fit(n = NA)
fit(maxDim = -1L)
# A covariate count whose table of pairs no machine holds.
fit(d = 100000L)
# The residual estimate and the combination helpers.
.C("resid", c(1L, 2L), c("F", "F"), 2L, 2L, 1L, double(2))
.C("hPerm", 5L, 3L, integer(2))
.C("lpCheck", 2L, 2L, double(3), double(4), integer(2), integer(2), double(2))
