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
# Censored Gamma (scale by the log link, shape) and inverse Gaussian (mean
# by the log link, shape) fits on the same data, against scipy.stats'
# gamma and invgauss maximum likelihood.
r <- fit(c(lo, hi), x, 8L, 5L, ncolY = 2L, maxDim = 3L)
abs(r$coef[1:3] / c(-3.363266938786701, 0.4059811999044547, 42.88110108312057) - 1) < 2e-4
abs(r$loglik - -9.335839310709163) < 1e-5
r <- fit(c(lo, hi), x, 10L, 5L, ncolY = 2L, maxDim = 3L)
abs(r$coef[1:3] / c(0.28557384565232313, 0.4696297736775632, 130.17064829164264) - 1) < 2e-4
abs(r$loglik - -9.936963725699616) < 1e-5
# More families on the same data against scipy.stats maximum likelihood:
# exponential and Rayleigh (log link), logistic, smallest and largest
# extreme value (identity), log-Gaussian (normal on the log response).
for(case in list(
  list(4L, 5L, 2L, c(-0.2839160430615382, -0.5283685194483567), -20.302302831693357),
  list(6L, 3L, 3L, c(1.0209016082952735, 1.3921287556514588, 0.18495633731373984), -6.019240433665734),
  list(11L, 3L, 3L, c(1.010228632427316, 1.4344457929709358, 0.21171078095899082), -5.156323687089782),
  list(13L, 3L, 3L, c(1.0577144434681784, 1.3082188902659366, 0.2799102699005822), -5.95340869284817),
  list(15L, 5L, 2L, c(-0.03380746161218416, -0.9140935906767135), -15.515493397759627),
  list(3L, 3L, 3L, c(0.3797620089260988, 0.40788354565880486, 0.1557029316663639), -3.1626365579886406))) {
  r <- fit(c(lo, hi), x, case[[1]], case[[2]], ncolY = 2L, maxDim = case[[3]])
  print(c(all(abs(r$coef[1:case[[3]]] / case[[4]] - 1) < 2e-4), abs(r$loglik - case[[5]]) < 1e-5))
}
# Censored Poisson counts (log link) with small fitted means: exact rows as
# (y, y), right-censored rows as (y, NA); the maximum likelihood from
# scipy.stats' Poisson log-pmf and distribution function.
lo <- c(0, 1, 0, 2, 0, 3, 1, 4)
hi <- c(0, 1, 0, 2, NA, NA, 1, NA)
r <- fit(c(lo, hi), as.double(1:8), 1L, 5L, ncolY = 2L, maxDim = 2L)
abs(r$coef[1:2] - c(-1.32531132, 0.39487721)) < c(2e-2, 3e-3)
abs(r$loglik - -8.233923487914117) < 1e-4
