z <- dyn.load("../../glmx/libGLMX.so")
# The distribution function and quantiles of a fitted log-spline density,
# as a user reaches them: fit with nlsd1, then .C("rpqlsd", ...).
u <- ((1:500) - 0.5) / 500
x <- log(u / (1 - u))
n <- 500
ip <- as.integer(c(n, n, 0, 0, 0, 0, n, 10, 0, 4, 0, 1, 1))
r <- .C("nlsd1", ip = ip, coef = as.double(c(x, double(70))), integer(n), rep(1L, n), 0L,
        rep(1L, n), as.double(c(log(n), 0, 0, 3)), logls = double(60), how = integer(60),
        knots = as.double(c(-3, -1, 1, 3, double(61))), as.double(rep(1, n)))
r$ip[1]
K <- r$ip[2]
cf <- r$coef[1:(K + 2)]
kn <- r$knots[1:K]
rpq <- function(v, which, bounds = c(0, 0, 0, 0), coef = cf)
  .C("rpqlsd", as.double(coef), as.double(kn), as.double(bounds), as.integer(which),
     v = as.double(v), as.integer(K), as.integer(length(v)))$v
dens <- function(t) {
  v <- cf[1] + cf[2] * t
  for (k in 1:K) v <- v + cf[k + 2] * ((t - kn[k]) * (t > kn[k]))^3
  exp(v)
}
p <- seq(-9, 9, length = 1000)
Fp <- rpq(p, 1)
all(Fp[-1] >= Fp[-1000]) && Fp[1] > 0 && Fp[1000] < 1
# Against the trapezoid rule on a fine grid (the density integrates to 1).
h <- 0.0005
g <- seq(-60, 9, by = h)
f <- dens(g)
v <- c(-3, 0, 2.5)
cum <- c(sum(f[g <= -3]), sum(f[g <= 0]), sum(f[g <= 2.5])) * h - dens(v) * h / 2
max(abs(rpq(v, 1) - cum)) < 1e-7
# Quantiles of the values give the points back, to the accuracy of the
# linear interpolation in the Simpson table between the knots (panels of a
# fiftieth of the knot spacing) and exactly in the tails.
inner <- Fp > 1e-6 & Fp < 1 - 1e-6
max(abs(rpq(Fp[inner], 0) - p[inner])) < 2e-3
tails <- inner & (p < -3 | p > kn[K])
max(abs(rpq(Fp[tails], 0) - p[tails])) < 1e-9
# Outside the support: a point below the first grid point (the left bound)
# gives 0, one at or beyond the last (the right bound) gives 1.
rpq(c(-6, -5, 0, 5, 6), 1, c(1, -5, 1, 5))[c(1, 2, 4, 5)]
# Probability 0 without a left bound, 1 with a right bound.
rpq(c(0, 0.5), 0)[1] == -1e100
rpq(c(0.5, 1), 0, c(0, 0, 1, 5))[2] == 5
# A density that does not integrate to 1 is evaluated on the fourfold grid
# and normalised: twice the density gives the same distribution function.
max(abs(rpq(p, 1, coef = cf + c(log(2), double(K + 1))) - Fp)) < 1e-6
