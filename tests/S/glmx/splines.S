z <- dyn.load("../../glmx/libGLMX.so")
# Integer-valued literals are integers: every double argument is as.double.
ps <- function(k, t, m = 1L, tail = 0L)
  .C("getPSCoefs2", as.integer(k), as.double(t), as.integer(tail), a = double(m))$a
pv <- function(k, a, t, x, tail = 0L)
  .C("getPSVector2", length(x), as.integer(k), as.double(a), as.integer(tail), as.double(t),
     as.double(x), out = double(length(x)))$out
pb <- function(beta, k, kn, nb, tail = 0L)
  .C("computePowerBasis", as.double(beta), as.integer(k), as.integer(tail), as.integer(nb),
     length(kn), as.double(kn), out = double(length(kn) + 2))$out
sp <- function(coef, k, kn, x)
  .C("computeSpline", as.double(coef), as.integer(k), length(kn), as.double(kn), length(x),
     as.double(x), out = double(length(x)))$out
# Orders 1 and 2: the single coefficient -1, a step at t0 and -min(x, t0).
c(ps(1, 0.5), ps(2, c(0.5, 1)))
x <- c(-1, 0.2, 0.5, 0.9, 3)
pv(1, -1, 0.5, x)
pv(2, -1, 0.5, x)
# Order 4 candidate on knots 0.1, 0.4, 1.3: twice the integral of the hat on
# those knots times 6 * 0.3 (SciPy PPoly), linear right of 1.3.
tt <- c(0.1, 0.4, 1.3)
v <- pv(4, ps(4, tt, 2L), tt, c(0.05, 0.3, 1, 2, 3, 4))
max(abs(v - c(0, 0.008, 0.441, 1.512, 2.592, 3.672))) < 1e-12
# Order 4, six knots: five functions coded 4, 0, 0, 1, 2.  Each one's power
# form, evaluated right of the last knot, vanishes (codes 0), stays
# constant (code 1) or is linear (code 2); the first code-0 piece is the
# cubic B-spline on knots 1 to 5 times 0.7 * 1.5 * 2.1 (SciPy BSpline).
kn <- c(0, 0.7, 1.5, 2.1, 3.4, 4)
xr <- c(4.5, 5.5, 6.5, 7.5)
f <- list()
for (j in 1:5) {
  e <- rep(0, 5)
  e[j] <- 1
  f[[j]] <- pb(e, 4L, kn, 5L)
}
c(max(abs(sp(f[[2]], 4L, kn, xr))), max(abs(sp(f[[3]], 4L, kn, xr)))) < 1e-9
d1 <- sp(f[[4]], 4L, kn, xr)
d1 <- d1[-1] - d1[-4]
max(abs(d1)) < 1e-9
d2 <- sp(f[[5]], 4L, kn, xr)
d2 <- d2[-1] - d2[-4]
c(max(abs(d2[-1] - d2[-3])) < 1e-9, abs(d2[1]) > 0.1)
max(abs(sp(f[[2]], 4L, kn, c(0.3, 1, 2, 3)) -
        c(0.027, 0.904375, 0.9039912280701754, 0.021160593792172732))) < 1e-12
# Random knots: the region polynomials equal the power form and the
# candidate values; power-basis region polynomials reproduce computeSpline.
set.seed(7)
ok <- logical(0)
for (k in c(2L, 3L, 4L)) {
  kn <- sort(runif(7)) * 10
  x <- c(runif(40) * 12 - 1, kn)
  nb <- 7L + 3L - k
  rm <- .C("computePolyCoefSpline", k, 0L, 7L, kn, rm = integer(8 * k),
           pc = double(8 * k * k))
  r <- .C("computePolySpline", length(x), x, 1L, 7L, kn, as.double(0:7), out = double(length(x)))$out
  for (j in 1:nb) {
    e <- rep(0, nb)
    e[j] <- 1
    want <- sp(pb(e, k, kn, nb), k, kn, x)
    got <- double(length(x))
    for (i in 1:length(x)) {
      slot <- (1:k)[rm$rm[r[i] * k + (1:k)] == j]
      if (length(slot) == 1) {
        p <- rm$pc[((r[i] * k + slot - 1) * k) + (1:k)]
        got[i] <- sum(p * x[i]^((k - 1):0))
      }
    }
    ok <- c(ok, max(abs(got - want)) < 1e-8 * max(1, abs(want)))
  }
  # a candidate on knots 3 to k + 1 equals its power form; -min(x, t0) is
  # -x + (x - t0)+
  a <- ps(k, kn[3:(k + 1)], max(1L, k - 2L))
  coef <- rep(0, 9)
  coef[5] <- 1
  if (k > 2) coef[5 + (1:(k - 2))] <- a
  if (k == 2) coef[2] <- -1
  ok <- c(ok, max(abs(pv(k, a, kn[3:(k + 1)], x) - sp(coef, k, kn, x))) < 1e-8)
  cf <- runif(9) - 0.5
  poly <- .C("computePolyCoef", cf, k, 7L, kn, out = double(8 * k))$out
  ps2 <- .C("computePolySpline", length(x), x, k, 7L, kn, poly, out = double(length(x)))$out
  ok <- c(ok, max(abs(ps2 - sp(cf, k, kn, x))) < 1e-8 * max(1, abs(ps2)))
}
all(ok)
length(ok)
# Regions: a value at a knot is in the region starting there; no knots: -1.
.C("computePolySpline", 4L, as.double(c(-1, 1, 1.5, 2)), 1L, 2L, as.double(c(1, 2)),
   as.double(c(10, 11, 12)), out = double(4))$out
.C("computePolySpline", 1L, as.double(5), 1L, 0L, double(0), as.double(7), out = double(1))$out
# Cubic-spline interpolants against SciPy CubicSpline: not-a-knot, end
# slopes 0.7 and -2, end second derivatives -1.5 and 0.25; then not-a-knot
# with two points (a line) and three (a parabola).  Blocks within 1e-12
# relative to the largest coefficient.
tau <- c(0, 0.5, 1.7, 2, 3.1, 4.4)
y <- c(1, -0.3, 0.8, 2.2, 0.4, -1.1)
cs <- function(n, b0, b1, v0 = 0, v1 = 0) {
  cc <- double(4 * n)
  cc[4 * (0:(n - 1)) + 1] <- y[1:n]
  cc[2] <- v0
  cc[4 * n - 2] <- v1
  .C("cubspl", as.double(tau[1:n]), c = cc, as.integer(n), as.integer(b0), as.integer(b1))$c[1:(4 * n - 4)]
}
near <- function(got, want) max(abs(got - want)) < 1e-12 * max(abs(want))
near(cs(6L, 0L, 0L), c(0.5959889851360813, 0.7574516836810128, -3.127723088124527, 1.0, 0.5959889851360839, 1.6514351613851328, -1.9232796655914532, -0.3, -12.080768035739903, 3.796995507875034, 4.614837137520747, 0.8, 2.0790699072399526, -7.075695724290883, 3.6312270725959928, 2.2, 2.079069907239952, -0.21476503039903916, -4.388279757562922, 0.4))
near(cs(6L, 1L, 1L, 0.7, -2), c(10.351658189990061, -11.77582909499503, 0.7, 1.0, -0.18974840890202838, 3.75165818999006, -3.3120854525024845, -0.3, -12.512039841478478, 3.0685639179427735, 4.872181077016897, 0.8, 3.3388982036195283, -8.192271939387851, 3.335068670583372, 2.2, -1.3372998871234953, 2.8260921325565915, -2.567729116931015, 0.4))
near(cs(6L, 2L, 2L, -1.5, 0.25), c(1.7481457936003402, -0.7499999999999991, -2.6620364484000856, 1.0, 0.5353689870735319, 1.872218690400509, -2.10092710319983, -0.3, -13.093213604577233, 3.7995470438652266, 4.705191777919049, 0.8, 3.055094010672523, -7.984345200254291, 3.4497523310023306, 2.2, -0.50576026537565, 2.0974650349650346, -3.0258158508158504, 0.4))
near(cs(2L, 0L, 0L), c(0, 0, -2.6, 1))
near(cs(3L, 0L, 0L), c(0, 2.0686274509803892, -3.6343137254901956, 1.0, 0, 2.0686274509803924, -1.565686274509804, -0.3))
# Orders outside 1 to 8 are refused.
ps(9, 1:8 / 1, 7L)
sp(c(1, 1), 0L, double(0), 1)
