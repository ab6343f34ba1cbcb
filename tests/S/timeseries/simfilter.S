# ARIMA simulation, the general state-space filter and the sort with a
# companion array, through .C and .Fortran.  Expected values are closed forms
# and NumPy's argsort of the same keys.
near <- function(a, b, tol = 1e-12) max(abs(a - b)) < tol
sim <- function(start, nstart, innov, orders, periods, coef)
  .C("S_arimasim", as.double(start), as.integer(nstart), as.double(innov), length(innov),
     as.integer(orders), as.integer(length(periods)), as.integer(periods), as.double(coef),
     x = double(length(innov)))$x
innov <- as.double(c(0.3, -1.1, 0.4, 0.9, -0.2, 0.6))
# AR(1): the first state is START(1)/sqrt(1 - phi^2), then X(t) = phi X(t-1) + INNOV(t)
x <- sim(0.8, 0, innov, c(1, 0, 0), 1, 0.5)
x0 <- 0.8 / sqrt(1 - 0.25)
near(x[1], 0.5 * x0 + innov[1]) && near(x[-1], 0.5 * x[-6] + innov[-1])
# MA(1): X(t) = INNOV(t) - theta INNOV(t-1), the first lag from the stationary start
x <- sim(c(0.7, -0.4), 0, innov, c(0, 0, 1), 1, 0.6)
s2 <- 0.7 * (-0.6 / sqrt(1.36)) + (-0.4) * (0.36 / sqrt(1.36))
near(x[1], s2 + innov[1]) && near(x[-1], innov[-1] - 0.6 * innov[-6])
# ARIMA(0,1,0): a random walk continuing from the sum of the burn-in innovations
x <- sim(c(1, 2, 3), 3, innov, c(0, 1, 0), 1, double(0))
near(x, 6 + cumsum(innov))
# a unit root without differencing has no stationary covariance
sim(0.8, 0, innov, c(1, 0, 0), 1, 1)
# General filter on a stationary AR(1): SUMLOG = log(1/(1 - phi^2)) from the first
# observation only; the other errors are y[t] - phi y[t-1]
gk <- function(y, phi, P, ldv = length(y), nacode = -999)
  .C("S_gen_kal", as.integer(1), as.double(phi), as.double(1), as.double(1), as.double(0),
     a = double(1), p = as.double(P), length(y), as.double(y), as.integer(0), double(0),
     as.integer(0), as.integer(ldv), v = double(max(1, ldv)), as.double(nacode),
     sumlog = double(1), nused = integer(1))
y <- as.double(c(0.4, -0.2, 1.1, 0.3, -0.8))
g <- gk(y, 0.7, 1 / (1 - 0.49))
c(g$nused, near(g$sumlog, log(1 / (1 - 0.49))))
near(g$v, c(0.4 * sqrt(1 - 0.49), y[-1] - 0.7 * y[-5]))
# a missing value: one observation fewer, the next prediction two steps ahead
y2 <- y
y2[3] <- -999
g <- gk(y2, 0.7, 1 / (1 - 0.49))
c(g$nused, near(g$sumlog, log(1 / (1 - 0.49)) + log(1 + 0.49)))
near(g$v[1:4], c(0.4 * sqrt(1 - 0.49), -0.2 - 0.28, (0.3 - 0.49 * (-0.2)) / sqrt(1.49), -0.8 - 0.21))
# V with fewer rows than used observations is refused
gk(y, 0.7, 1 / (1 - 0.49), ldv = 3)
# dsort_: the companion array follows NumPy's argsort, both directions
keys <- c(511.822, 950.464, 144.16, 948.649, 311.831, 423.326, 827.703, 409.199, 549.594, 27.559, 753.513, 538.143, 329.732, 788.429, 303.195, 453.498, 134.042, 403.113, 203.455, 262.313, 750.365, 280.409, 485.191, 980.737, 961.657, 724.79, 541.227, 276.891, 160.652, 969.925, 516.069, 115.866, 623.49, 776.683, 613.003, 917.298, 39.593, 528.589, 459.336, 62.35)
up <- c(10, 37, 40, 32, 17, 3, 29, 19, 20, 28, 22, 15, 5, 13, 18, 8, 6, 16, 39, 23, 1, 31, 38, 12, 27, 9, 35, 33, 26, 21, 11, 34, 14, 7, 36, 4, 2, 25, 30, 24)
down <- c(24, 30, 25, 2, 4, 36, 7, 14, 34, 11, 21, 26, 33, 35, 9, 27, 12, 38, 31, 1, 23, 39, 16, 6, 8, 18, 13, 5, 15, 22, 28, 20, 19, 29, 3, 17, 32, 40, 37, 10)
ds <- function(x, y, flag) .Fortran("dsort", x = as.double(x), y = as.double(y), length(x), as.integer(flag))
r <- ds(keys, 1:40, 2)
all(r$y == up) && all(r$x == keys[up])
r <- ds(keys, 1:40, -2)
all(r$y == down) && all(r$x == keys[down])
# without the companion flag y is left alone
r <- ds(keys, 1:40, 1)
all(r$y == 1:40) && all(r$x == keys[up])
r <- ds(keys, 1:40, -1)
all(r$y == 1:40) && all(r$x == keys[down])
unlist(ds(c(3, 1, 2), c(30, 10, 20), 2)[1:2])
unlist(ds(c(3, 1, 2), c(30, 10, 20), -2)[1:2])
unlist(ds(5, 7, -2)[1:2])
# many equal keys and a long run
r <- ds(rep(c(2, 1, 3), 500), 1:1500, 2)
all(r$x == rep(1:3, rep(500, 3))) && all(sort(r$y) == 1:1500) && all(c(2, 1, 3)[(r$y - 1) %% 3 + 1] == r$x)
