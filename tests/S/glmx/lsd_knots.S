z <- dyn.load("../../glmx/libGLMX.so")
# Log-spline fits whose knots the stepwise search placed, or that a gap in
# the data or the last knot leaves without observations beside them.  The
# data are 498 draws (NumPy, seed 7, four decimals) of an even mixture of
# N(0, 1) and N(6, 1).  For each returned density f (truncated-power form):
# the reported log-likelihood of its dimension is the sum of log f over the
# data, f integrates to 1 (trapezoid rule), and a fit held on the returned
# knots (whose maximum-likelihood estimate lsd_fit.S checks against scipy)
# finds the same coefficients and log-likelihood.
x <- scan(paste(getenv("VOREL_TEST_DIR"), "/lsd_mixture.txt", sep = ""))
n <- length(x)
lsd <- function(x, knots, maxknots, penalty, intloc = 0) {
  n <- length(x)
  ip <- as.integer(c(n, n, 0, 0, 0, 0, n, maxknots, intloc, length(knots), 0, 1, 1))
  .C("nlsd1", ip = ip, coef = as.double(c(x, double(70))), integer(n), rep(1L, n), 0L,
     rep(1L, n), as.double(c(penalty, 0, 0, 3)), logls = double(60), how = integer(60),
     knots = as.double(c(knots, double(65 - length(knots)))), as.double(rep(1, n)))
}
tp <- function(t, k) ((t - k) * (t > k))^3
ldens <- function(r, t) {
  K <- r$ip[2]
  v <- r$coef[1] + r$coef[2] * t
  for (k in 1:K) v <- v + r$coef[k + 2] * tp(t, r$knots[k])
  v
}
g <- seq(-40, 50, by = 0.0005)
check <- function(r) {
  K <- r$ip[2]
  held <- lsd(x, r$knots[1:K], K, 0)
  c(status = r$ip[1], knots = K, loglik = abs(sum(ldens(r, x)) - r$logls[K - 1]) < 1e-8,
    total = abs(sum(exp(ldens(r, g))) * 0.0005 - 1) < 1e-6,
    held = held$ip[1] == 0 && abs(held$logls[K - 1] - r$logls[K - 1]) < 1e-8 &&
      max(abs(held$coef[1:(K + 2)] - r$coef[1:(K + 2)])) < 2e-5)
}
start <- quantile(x, c(0.05, 0.35, 0.65, 0.95))
# knots added up to 7 (penalty 0: no deletion), by location and at
# observations; added up to 20 and deleted again by BIC
check(lsd(x, start, 7, 0))
check(lsd(x, start, 7, 0, intloc = 1))
check(lsd(x, start, 20, log(n)))[-2]
# fixed knots: two in the widest gap between 1 and 5 (no observation
# between them), and a last knot above the largest observation
o <- x[-1] - x[-n]
i <- (1:(n - 1))[o == max(o[x[-1] > 1 & x[-1] < 5])]
gap <- x[i] + (x[i + 1] - x[i]) * c(1, 2) / 3
check(lsd(x, c(start[1:2], gap, start[4]), 5, 0))
check(lsd(x, c(start[1:2], start[4], max(x) + 0.5), 4, 0))
check(lsd(x, c(start[1:2], gap, start[4], max(x) + 0.5), 6, 0))
