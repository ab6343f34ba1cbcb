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
# Binomial 0/1 responses with the logit, probit and cloglog links:
# statsmodels' GLM estimates and log-likelihoods.
yb <- as.double(c(0, 0, 1, 0, 0, 1, 0, 1, 1, 1))
for(case in list(list(0L, c(-2.4466352118922825, 0.5436967137538402), -4.941579983434302),
                 list(1L, c(-1.4826444425880823, 0.3340238435248847), -4.903221757938991),
                 list(2L, c(-2.3660204429459926, 0.41732865821057), -4.766378940213553))) {
  r <- fit(yb, x, 0L, case[[1]])
  print(c(all(abs(r$coef[1:2] / case[[2]] - 1) < 1e-2), abs(r$loglik - case[[3]]) < 1e-4))
}
# Intercept-only regression with unit weights: the mean, then sigma.
r <- fit(as.double(c(1, 2, 4, 7)), double(4), 19L, 0L, size = 0L, maxDim = 1L)
r$link
r$ncoef
r$status
abs(r$coef[1:2] - c(3.5, 2.29128784747792)) < 1e-12
abs(r$loglik - -8.992210286025756) < 1e-12
abs(r$info[1] - 0.8728715609439696) < 1e-12
# Distribution functions.
# The Gaussian upper tail at 3 with sd 0.5: Phi(-6) = 9.8658764503769814e-10
# (mpmath); the rounding of 6/sqrt(2) alone moves erfc by up to about 4e-15.
abs(.C("glmxDistStats", 2L, 0L, 1L, x = as.double(3), double(1), 0.5, double(1))$x / 9.8658764503769814e-10 - 1) < 1e-14
.C("glmxDistStats", 18L, 0L, 1L, x = as.double(3), double(1), 0.5, double(1))
.C("glmxDistStats", 1L, 4L, 1L, x = as.double(3), as.double(1), double(1), double(1))
.C("glmxDistStats", 1L, 0L, 1L, x = as.double(-1), as.double(2), double(1), double(1))
