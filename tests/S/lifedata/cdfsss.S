# Nonparametric distribution estimates of censored and truncated lifetimes.
# References: statsmodels' SurvfuncRight (Kaplan-Meier with Greenwood
# standard errors; fhat = 1 - S) on the data with weight-2 rows repeated, and
# a NumPy self-consistency (EM) iteration over the same inner intervals run
# to a change below 1e-15.
cdf <- function(y, codes, w = rep(1, length(codes)), ty = 0, tcodes = 0, ny = 1, nty = 0,
    nstart = 0, maxit = 2000, maxdim = 20, eps = 1e-6, fhat = NULL, n = length(codes)) {
  N <- max(n, 1)
  if (is.null(fhat)) fhat <- single(N + 1)
  r <- .Fortran("cdfsss", ivec = as.integer(c(ny, nty, 0, nstart, 1, maxit, maxdim, 0, 0, 0)),
    as.single(y), as.single(codes), as.single(w), as.single(ty), as.single(tcodes), as.integer(n),
    double(2 * N + 2), single(max(7 * N + 5, N + 1 + maxdim * (maxdim + 1) / 2)),
    integer(6 * N + 2), as.single(eps), lower = single(N + 1), upper = single(N + 1),
    fhat = as.single(fhat), se = single(N + 1), conv = single(1))
  m <- r$ivec[8]
  list(m = m, sefl = r$ivec[9], ierr = r$ivec[10], lower = r$lower[seq(length = m)],
    upper = r$upper[seq(length = m)], fhat = r$fhat[seq(length = m)], se = r$se[seq(length = m)])
}
near <- function(a, b, tol = 2e-6) all(abs(a - b) <= tol * (1 + abs(b)))
# Kaplan-Meier: exact (1) and right-censored (2) values, two rows of weight 2
t <- c(3, 5, 5, 8, 10, 12, 12, 15, 18, 20, 22, 25)
k <- cdf(t, c(1, 1, 2, 1, 2, 1, 1, 2, 1, 1, 2, 1), c(1, 1, 1, 2, 1, 1, 1, 1, 1, 2, 1, 1))
c(k$m, k$sefl, k$ierr)
# a leading row from -1e29 with F = 0, then one row per failure time
rbind(k$lower, k$upper)
near(k$fhat, c(0, 0.0714285714285714, 0.1428571428571428, 0.2987012987012988,
  0.474025974025974, 0.5792207792207793, 0.7896103896103897, 1))
near(k$se[1:7], c(0, 0.0688302936899594, 0.09352195295828244, 0.12566126432554112,
  0.14286121561529097, 0.1480362349741061, 0.12862592567713632))
k$se[8]
# An interval-censored value spanning several inner intervals takes the EM path
y1 <- c(1, 2, 1.5, 3, 2.5, 5, 4, 6, 7, 3.5)
y2 <- c(1, 2, 4.5, 3, 2.5, 5, 6, 6, 7, 3.5)
e <- cdf(c(y1, y2), c(1, 2, 4, 1, 3, 1, 4, 1, 2, 1), c(1, 1, 2, 1, 1, 1, 1, 2, 1, 1), ny = 2)
c(e$m, e$sefl, e$ierr)
rbind(e$lower, e$upper)
near(e$fhat, c(0, 0.15574636049459498, 0.17923381860070667, 0.35846763720141955,
  0.5377014558021325, 0.5377014558022011, 0.7226208734812998, 0.9075402911604333), 1e-4)
all(e$se >= 0) && all(e$se[-1] > 0)
# nstart 3 with four inner intervals
cdf(c(1, 2, 3, 4), c(1, 1, 1, 1), nstart = 3, fhat = c(0.3, 0.3, 0.4, 0, 0))$ierr
# malformed inputs, one per check
bad <- function(...) cdf(...)$ierr
c(bad(1, 1, n = 0),
  bad(1, 1, ny = 3),
  bad(1, 1, nty = 3),
  bad(1, 1, eps = 0.2),
  bad(c(1, 2), c(1, 1), c(1, -1)),
  bad(c(1, 2), c(1, 6)),
  bad(c(1, 2, 1, 2.5), c(1, 1), ny = 2),
  bad(c(1, 2, 1, 1.5), c(1, 4), ny = 2),
  bad(c(1, 2), c(1, 4)),
  bad(c(1, 2), c(1, 1), ty = c(5, 5), tcodes = c(1, 5), nty = 1),
  bad(c(1, 2), c(1, 1), ty = c(5, 5, 5, 6), tcodes = c(1, 2), nty = 2),
  bad(c(1, 2), c(1, 1), ty = c(0, 0, 5, -1), tcodes = c(1, 4), nty = 2),
  bad(c(1, 2), c(1, 1), ty = c(0, 0), tcodes = c(1, 4), nty = 1),
  bad(c(1, 2), c(1, 1), ty = c(5, 1.5), tcodes = c(1, 2), nty = 1))
# every observation ignored: no inner interval
bad(c(1, 2), c(0, 0))
# a weight of 0.5 passes the checks but leaves the intervals
w <- cdf(c(1, 2, 3), c(1, 1, 1), c(1, 0.5, 1))
c(w$m, w$fhat)
