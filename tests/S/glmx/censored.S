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
# Censored Gaussian (identity link) and Weibull fits of an intercept and a
# linear term, against maximum likelihood written with scipy.stats'
# log-densities, log-survival and log-distribution functions (NA marks a
# missing bound).  Tolerances follow the optimiser's relative function
# tolerance 1e-5.
x <- c(0.1, 0.5, 0.9, 1.3, 1.7, 2.1, 2.5, 2.9, 3.3, 3.7, 4.1, 4.5)
lo <- c(1.2, NA, 2.0, 2.9, 3.1, NA, 4.6, 5.0, 5.1, 6.3, 6.2, 7.4)
hi <- c(1.2, 1.9, NA, 2.9, 4.0, 3.9, 4.6, NA, 5.1, 7.0, 6.2, NA)
r <- fit(c(lo, hi), x, 2L, 3L, ncolY = 2L, maxDim = 3L)
r$ncoef
abs(r$coef[1:3] - c(1.0177537136889634, 1.3844988565189502, 0.317703966527944)) < 5e-3
abs(r$loglik - -5.871306478503184) < 1e-4
r <- fit(c(lo, hi), x, 17L, 3L, ncolY = 2L, maxDim = 3L)
r$ncoef
abs(r$coef[1:3] - c(0.4863936323250075, 0.38948296833032464, 8.652432971735182)) < c(5e-3, 2e-3, 0.1)
abs(r$loglik - -9.040056821267507) < 1e-4
