z <- dyn.load("../../glmx/libGLMX.so")
# Observations the fit cannot use are refused by number: a missing exact
# response, covariate, weight or offset ran the optimiser into "Error in
# eigenvalue decomposition computations" after a convergence warning, and a
# negative weight was fitted as one.
fit <- function(y, x = as.double(0:9), w = rep(1, 10), off = double(10), ncolY = 1L, fam = 1L,
                link = 5L) {
  .C("glmxFitModel", 10L, as.integer(ncolY), y = as.double(y), ncoef = 0L, 2L, 1L,
     as.double(x), as.double(w), as.double(off), as.integer(fam), as.integer(link),
     coef = double(3), loglik = double(1), double(3), double(9), status = 0L, 1L, 1L, 0L, 1L,
     integer(1), 1L, double(1), as.double(2), 0L, double(1), 0L, c(1.5, 1), as.double(0),
     rep(0L, 8), double(90), double(60), 0L, double(1), integer(10), NAOK = T)[c("ncoef", "loglik")]
}
y <- as.double(c(1, 0, 2, 3, 2, 5, 4, 7, 6, 9))
# The Poisson fit of fit.S: statsmodels' log-likelihood -16.418876781731967.
abs(fit(y)$loglik - -16.418876781731967) < 2e-4
yy <- y; yy[3] <- NA; fit(yy)
xx <- as.double(0:9); xx[7] <- NA; fit(y, x = xx)
fit(y, w = c(1, 1, NA, rep(1, 7)))
fit(y, w = c(1, 1, -1, rep(1, 7)))
fit(y, off = c(rep(0, 9), NA))
# Censored responses: a missing bound is NaN; both missing is refused.
lo <- y + 0.5; hi <- y + 0.5
hi[2] <- NA
r <- fit(c(lo, hi), ncolY = 2L, fam = 4L, link = 5L)
r$ncoef
lo[4] <- NA; hi[4] <- NA
fit(c(lo, hi), ncolY = 2L, fam = 4L, link = 5L)
