z <- dyn.load("../../glmx/libGLMX.so")
# One categorical term in the regression family: group sizes in the term
# descriptors (baseline last), the levels among the knots.
dfit <- function(maxDim, size, desc, kn) {
  n <- length(y)
  .C("glmxFitModel", as.integer(n), 1L, as.double(y), ncoef = 0L, as.integer(maxDim), 1L,
     as.double(x), as.double(rep(1, n)), as.double(rep(0, n)), 19L, 0L,
     coef = double(maxDim + 1), loglik = double(1), grad = double(maxDim + 1),
     info = double((maxDim + 1)^2), status = 0L, size = as.integer(size), 1L, -1L,
     as.integer(length(desc) + 4), desc = as.integer(c(desc, 0, 0, 0, 0)),
     as.integer(length(kn) + 4), knots = as.double(c(kn, 0, 0, 0, 0)), as.double(2), 0L,
     double(1), 1L, c(1.5, 1), as.double(0), rep(0L, 8),
     trace = double(2 * (maxDim + 1) * 15), cases = double(6 * n), 0L, nprime = double(1),
     obs = integer(n), NAOK = T)
}
x <- as.double(rep(1:4, 6))
y <- as.double(c(1, 1.2, 3, -1)[x] + ((1:24 * 37) %% 11 - 5) / 20)
# All four levels start in the baseline.  Of the ten subsets of one or two
# levels, {4} has the largest n (RSS0 - RSS1) / RSS1 (NumPy least squares).
r <- dfit(3L, 0L, 4L, 1:4)
c(r$ncoef, r$size, r$desc[1:2], r$knots[1:4])
abs(r$trace[26] - 51.204705348362154) < 1e-8
# The next split takes {3} off the baseline {1, 2, 3}, which stays last; the
# fit is that of the indicators of 4 and 3.
r <- dfit(4L, 0L, 4L, 1:4)
c(r$ncoef, r$size, r$desc[1:3], r$knots[1:4])
max(abs(r$coef[1:4] - c(1.0875, -2.0125, 1.8791666666666667, 0.15312145687510798))) < 1e-8
