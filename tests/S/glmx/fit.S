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
# Poisson, log link, intercept and one linear term: statsmodels' GLM gives
# the estimates.  The optimiser stops at a relative change of the
# log-likelihood of 1e-5 (about 1.6e-4 here), which allows coefficient
# errors of about sqrt(2 * 1.6e-4 * variance): 8e-3 for the intercept.
x <- as.double(0:9)
y <- as.double(c(1, 0, 2, 3, 2, 5, 4, 7, 6, 9))
r <- fit(y, x, 1L, 5L)
r$ncoef
r$status < 7
abs(r$coef[1:2] - c(0.005401233226016711, 0.2476625587866465)) < c(8e-3, 1.2e-3)
abs(r$loglik - -16.418876781731967) < 2e-4
abs(r$info[1:4] - c(0.19272678484766773, -0.02627558310185546, -0.02627558310185546, 0.004132047342731762)) < 2e-3
# Intercept-only regression with unit weights: the mean, then sigma.
r <- fit(as.double(c(1, 2, 4, 7)), double(4), 19L, 0L, size = 0L, maxDim = 1L)
r$link
r$ncoef
r$status
abs(r$coef[1:2] - c(3.5, 2.29128784747792)) < 1e-12
abs(r$loglik - -8.992210286025756) < 1e-12
abs(r$info[1] - 0.8728715609439696) < 1e-12
# Distribution functions.
.C("glmxDistStats", 2L, 0L, 1L, x = as.double(3), double(1), 0.5, double(1))$x == 9.865876450377012e-10
.C("glmxDistStats", 18L, 0L, 1L, x = as.double(3), double(1), 0.5, double(1))
.C("glmxDistStats", 1L, 4L, 1L, x = as.double(3), as.double(1), double(1), double(1))
.C("glmxDistStats", 1L, 0L, 1L, x = as.double(-1), as.double(2), double(1), double(1))
