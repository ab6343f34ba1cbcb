Z <- dyn.load("../../glmx/libGLMX.so")
# Hazard regression input at its edges.
hare <- function(cov, y, trunc = NULL)
  .Call("hareFit", NULL, list(cov, y, NULL, NULL, NULL, list(stepping = 3L), NULL, NULL, 6L,
        NULL, 0, NULL, 0, 0, trunc, 0, 1, 0, NULL))[1:2]
tm <- c(0.5, 1.2, 2.0, 0.3, 3.1, 1.7)
st <- c(1, 1, 0, 1, 0, 1)
y0 <- cbind(tm, st)
# A status other than 0 to 3 (5, NA) was fitted as some other kind of
# observation; a truncation status likewise.
y <- y0; y[2, 2] <- 5; hare(list(), y)
y <- y0; y[2, 2] <- NA; hare(list(), y)
y <- y0; y[3, 2] <- -1; hare(list(), y)
hare(list(), y0, trunc = cbind(rep(0.1, 6), rep(0.2, 6), c(2, 2, 7, 2, 2, 2)))
# A missing or infinite covariate value made every candidate's statistic
# NaN: the covariate was passed over and the intercept model returned.
x <- c(0.2, 0.9, 0.1, 1.4, -0.3, 0.5)
xx <- x; xx[3] <- NA; hare(list(x = xx), y0)
xx <- x; xx[5] <- -Inf; hare(list(x = xx), y0)
# Integer covariates (S integer literals) were refused with "Internal data
# structure is not recognized"; they are read as doubles.  A constant one
# leaves the intercept model: d log(d/T) - d with d = 4 events over T = 8.8.
r <- hare(list(x = rep(1, 6)), y0)
c(abs(r[[1]] - (4 * log(4 / 8.8) - 4)) < 1e-10, abs(r[[2]] - log(4 / 8.8)) < 1e-10)
g <- c(1L, 3L, 0L, 4L, -2L, 2L)
identical(hare(list(x = g), y0), hare(list(x = as.double(g)), y0))
identical(hare(list(x = c(T, F, T, T, F, F)), y0), hare(list(x = c(1, 0, 1, 1, 0, 0) + 0.0), y0))
# One exact observation at 0.5: hazard 2, log-likelihood log 2 - 1.
r <- hare(list(x = 1), y0[1, , drop = F])
c(abs(r[[1]] - (log(2) - 1)) < 1e-10, abs(r[[2]] - log(2)) < 1e-10)
# No observations at all: refused (it returned log-likelihood 0 with two
# warnings about the Hessian).
hare(list(), structure(double(0), .Dim = c(0, 2)))
