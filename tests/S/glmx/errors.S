z <- dyn.load("../../glmx/libGLMX.so")
# Integer-valued literals are integers: every double argument is as.double.
fit <- function(y, x, family, link, method = 0L, maxDim = 2L, size = 1L, bic = 0L, ncolY = 1L) {
  n <- length(y) / ncolY
  x <- as.matrix(x)
  nt <- ncol(x)
  .C("glmxFitModel", as.integer(n), as.integer(ncolY), y = as.double(y), ncoef = 0L,
     as.integer(maxDim), as.integer(nt), as.double(x), as.double(rep(1, n)),
     as.double(rep(0, n)), as.integer(family), link = as.integer(link),
     coef = double(maxDim + 1), loglik = double(1), grad = double(maxDim + 1),
     info = double((maxDim + 1)^2), status = 0L, size = rep(as.integer(size), nt),
     as.integer(nt), rep(0L, nt), as.integer(nt), integer(nt), 1L, double(1), as.double(2),
     rep(0L, nt), double(1), as.integer(method), c(1.5, 1), double(1), rep(0L, 8),
     trace = double(2 * (maxDim + 1) * 15), cases = double(6 * n), as.integer(bic),
     nprime = double(1), obs = integer(n), NAOK = T)
}
d <- function(f, fn, x, a, b) .C("glmxDistStats", as.integer(f), as.integer(fn), length(x), x = as.double(x), as.double(a), as.double(b), double(1))$x
# The exponential family refuses a zero rate; function code 4 does not exist.
d(4, 0, 1, 0, 0)
d(4, 4, 1, 1, 0)
d(18, 0, 1, 1, 0)
# Exponential quantile at 1 is -log(eps); the inverse Gaussian survival at
# (1, 1, 1) is 1 - Phi(0) - exp(2) Phi(-2).
d(4, 3, 1, 1, 0) == 33.74106829612311
abs(d(10, 0, 1, 1, 1) - 0.331897998776829) < 1e-15
# The log-gamma argument log 1 = 0 is raised to a*eps with a warning.
abs(d(9, 0, 1, 2, 1) - exp(-2.220446049250313e-15)) < 2e-16
# With warnings as errors the same call is an error.
options(warn = 2)
d(9, 0, 1, 2, 1)
options(warn = 0)
# Refused families and censoring.
y2 <- as.double(c(1, 2, 0, 1, 3, 4))
fit(y2, as.double(1:3), 0L, 0L, ncolY = 2L)$ncoef
fit(y2, as.double(1:3), 19L, 0L, ncolY = 2L)$ncoef
fit(as.double(1:3), as.double(1:3), 18L, 5L)$ncoef
fit(as.double(1:3), as.double(1:3), 1L, 9L)$ncoef
# A linear term identical to the intercept makes every fit singular.
fit(as.double(c(1, 2, 3, 1)), rep(1, 4), 1L, 5L)$ncoef
