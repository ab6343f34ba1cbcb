z <- dyn.load("../../glmx/libGLMX.so")
# Log-spline density fits through .C("nlsd1", ...): all arguments as the
# entry reads them (integers are S integers, doubles as.double).
lsd <- function(x, type = rep(1L, length(x)), knots, maxknots, penalty, mind = 3, partner = 0L,
                verbose = 0L, ltail = 1L, rtail = 1L, lb = 0, rb = 0) {
  n <- length(x)
  ip <- as.integer(c(n, sum(type == 1), sum(type == 2), sum(type == 0), sum(type == 3), 0,
                     sum(type != 4), maxknots, 0, length(knots), verbose, ltail, rtail))
  .C("nlsd1", ip = ip, coef = as.double(c(x, double(70))), integer(n), as.integer(type),
     as.integer(partner), rep(1L, n), as.double(c(penalty, lb, rb, mind)), logls = double(60),
     how = integer(60), knots = as.double(c(knots, double(65 - length(knots)))), as.double(rep(1, n)))
}
dens <- function(r, t) {
  K <- r$ip[2]; cf <- r$coef; kn <- r$knots[1:K]
  v <- cf[1] + cf[2] * t
  for (k in 1:K) v <- v + cf[k + 2] * ((t - kn[k]) * (t > kn[k]))^3
  exp(v)
}
# 500 exact observations at the logistic quantiles.
u <- ((1:500) - 0.5) / 500
x <- log(u / (1 - u))
r <- lsd(x, knots = c(-3, -1, 1, 3), maxknots = 10L, penalty = log(500))
r$ip[1]
# The density integrates to 1 (trapezoid rule on a fine grid; scipy's quad
# agrees); the tails decay.
g <- seq(-60, 60, by = 0.001)
f <- dens(r, g)
abs(sum(f) * 0.001 - 1) < 1e-6
f[1] < 1e-12 && f[length(f)] < 1e-12
# logls: values at the visited dimensions, -1e150 elsewhere; how 3 for the
# starting model (3 basis functions), 1 for dimensions reached by adding and
# 2 for those the deletion phase improved (below 3 only deletion reaches).
seen <- r$logls > -1e150
r$how[3] == 3 && all(r$how[seen][-2] == 1 | r$how[seen][-2] == 2)
all(r$how[1:2][seen[1:2]] == 2) && all(r$how[!seen] == 0) && all(r$logls[!seen] == -1e150)
w <- which(seen); all(w == w[1]:w[length(w)])
# Knots held fixed, penalty 0: the maximum likelihood estimate of scipy's
# minimize on the same basis (normaliser by quad).
r <- lsd(x, knots = c(-3, -1, 1, 3), maxknots = 4L, penalty = 0)
r$ip[1:2]
want <- c(-0.3900273921, 0.9179097655, -0.03824623984, 0.0382462401, 0.0382462393, -0.03824623957)
max(abs(r$coef[1:6] - want)) < 1e-6
abs(r$logls[3] - -999.5029187330) < 1e-6
# Censored fixtures (NumPy draws; right-, left- and interval-censored with
# exact ones), knots held fixed.  The fit integrates the censored sets on
# the grid of the observations, whose pieces take a knot's term from the
# first observation above it on; so the log-likelihood agrees with the one
# of the returned truncated-power density (sets integrated here by the
# trapezoid rule, scipy's quad agrees) and with the maximum found by scipy's
# minimize (probabilities by quad) to 1e-2, the coefficients to 2e-2.
loglik <- function(r, x, ty, pa) {
  h <- 0.0005
  g <- seq(-30, 30, by = h)
  f <- dens(r, g)
  ends <- x[ty == 4]
  j <- 0
  s <- 0
  for (i in 1:length(x)) {
    if (ty[i] == 1) s <- s + log(dens(r, x[i]))
    if (ty[i] == 0) s <- s + log(1 - sum(f[g <= x[i]]) * h)
    if (ty[i] == 2) s <- s + log(sum(f[g <= x[i]]) * h)
    if (ty[i] == 3) { j <- j + 1; s <- s + log(sum(f[g <= ends[pa[j]]]) * h - sum(f[g <= x[i]]) * h) }
  }
  s
}
cens <- function(x, ty, pa, want, wl) {
  r <- lsd(x, ty, knots = c(-1.5, -0.5, 0.5, 1.5), maxknots = 4L, penalty = 0, partner = pa)
  c(r$ip[1], abs(r$logls[3] - wl) < 1e-2, max(abs(r$coef[2:6] - want)) < 2e-2,
    abs(r$logls[3] - loglik(r, x, ty, pa)) < 1e-2)
}
x <- c(-2.07, -1.79, -1.69, -1.52, -1.36, -1.18, -1.18, -1.11, -1.08, -0.82, -0.8, -0.8, -0.77, -0.65, -0.22, -0.16, -0.14, -0.05, 0, 0.12, 0.21, 0.24, 0.33, 0.39, 0.39, 0.47, 0.5, 0.52, 0.58, 0.63, 0.64, 0.71, 0.79, 0.97, 1.01, 1.01, 1.55, 1.58, 1.69, 2.18)
ty <- c(0L, 1L, 1L, 0L, 0L, 0L, 1L, 0L, 1L, 1L, 1L, 1L, 1L, 0L, 1L, 1L, 0L, 1L, 1L, 1L, 1L, 1L, 0L, 0L, 1L, 1L, 1L, 1L, 1L, 1L, 1L, 0L, 0L, 1L, 0L, 1L, 1L, 1L, 1L, 1L)
cens(x, ty, 0L, c(1.4632513, -0.088915957, -0.20656916, 0.67988618, -0.38440107), -46.56378163)
x <- c(-1.41, -1.35, -1.32, -1.21, -1.1, -0.91, -0.73, -0.63, -0.63, -0.61, -0.59, -0.55, -0.5, -0.34, -0.25, -0.11, -0.11, -0.06, -0.03, -0.02, -0.01, 0.15, 0.19, 0.22, 0.36, 0.59, 0.66, 0.72, 0.77, 0.82, 0.89, 0.95, 1, 1, 1.11, 1.24, 1.55, 1.62, 1.78, 2.32)
ty <- c(2L, 1L, 1L, 1L, 2L, 1L, 1L, 1L, 1L, 1L, 1L, 1L, 1L, 1L, 1L, 1L, 1L, 1L, 2L, 1L, 1L, 1L, 1L, 2L, 2L, 2L, 1L, 1L, 1L, 1L, 1L, 1L, 1L, 2L, 2L, 2L, 2L, 1L, 1L, 2L)
cens(x, ty, 0L, c(1.8662083, -0.44887893, 0.7548401, -0.16304339, -0.14291777), -42.59343355)
x <- c(-3.48, -2.78, -1.81, -1.65, -1.48, -1.35, -1.21, -0.95, -0.77, -0.77, -0.65, -0.52, -0.51, -0.49, -0.36, -0.34, -0.26, -0.25, -0.22, -0.18, -0.08, -0.07, -0.07, 0.03, 0.03, 0.07, 0.18, 0.27, 0.32, 0.34, 0.39, 0.42, 0.49, 0.52, 0.62, 0.7, 0.73, 0.86, 0.88, 0.94, 0.96, 0.97, 1.02, 1.05, 1.06, 1.19, 1.28, 1.32, 1.48, 1.54, 1.56, 1.64, 1.83, 1.83, 1.94, 1.98)
ty <- c(3L, 4L, 1L, 3L, 1L, 3L, 3L, 4L, 3L, 3L, 4L, 1L, 4L, 1L, 1L, 1L, 1L, 1L, 1L, 3L, 3L, 4L, 4L, 1L, 3L, 1L, 3L, 3L, 3L, 1L, 1L, 1L, 3L, 4L, 4L, 1L, 4L, 3L, 4L, 3L, 1L, 4L, 4L, 1L, 1L, 4L, 3L, 1L, 1L, 1L, 4L, 4L, 1L, 1L, 1L, 4L)
cens(x, ty, 1:16, c(1.2497522, -0.047578828, -0.31788029, 0.77849706, -0.41303795), -65.50337523)
