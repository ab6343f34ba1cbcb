z <- dyn.load("../../glmx/libGLMX.so")
# One spline term of order k over x in the regression family; the trace
# switch of the knot search is the seventh control value.
sfit <- function(k, method, maxDim, size, nk = 0L, kn = double(0), trace = 0L) {
  n <- length(y)
  .C("glmxFitModel", as.integer(n), 1L, as.double(y), ncoef = 0L, as.integer(maxDim), 1L,
     as.double(x), as.double(rep(1, n)), as.double(rep(0, n)), 19L, 0L,
     coef = double(maxDim + 1), loglik = double(1), grad = double(maxDim + 1),
     info = double((maxDim + 1)^2), status = 0L, size = as.integer(size), 1L, as.integer(k),
     1L, desc = as.integer(nk), as.integer(maxDim + 4),
     knots = as.double(c(kn, rep(0, maxDim + 4 - length(kn)))), as.double(2), 0L, double(1),
     as.integer(method), c(1.5, 1), as.double(0), c(rep(0L, 6), as.integer(trace), 0L),
     trace = double(2 * (maxDim + 1) * 15), cases = double(6 * n), 0L, nprime = double(1),
     obs = integer(n), NAOK = T)
}
x <- (1:60) / 10
y <- as.double(sin(x) + ((1:60 * 37) %% 11 - 5) / 50)
# Cubic spline with knots 1.5, 3, 4.5 as given: the columns are the
# function with a linear left tail vanishing beyond 4.5 and the one linear
# beyond 4.5; NumPy's least squares on those columns (built from their
# vanishing conditions) gives the coefficients and sigma = sqrt(RSS/n).
r <- sfit(4L, 0L, 4L, 2L, 3L, c(1.5, 3, 4.5))
c(r$ncoef, r$size, r$desc)
max(abs(r$coef[1:4] - c(0.1588494479664412, 0.7642988671183039, -0.03183657194591549,
                        0.40845286256870755))) < 1e-8
# From the linear term alone the search proposes three knots (smallest
# value, candidate, largest value).  The halving visits positions 30, 15,
# 8, 4, 2, 1 in turn; each improvement prints once, with NumPy's
# n (RSS0 - RSS1) / RSS1 of the candidate column.
r <- sfit(4L, 1L, 4L, 1L, trace = 1L)
c(r$ncoef, r$size, r$desc)
r$knots[1:3]
max(abs(r$coef[1:4] - c(0.7646756210960909, -0.06368211426612175, -0.28828644448461194,
                        0.39427956762933314))) < 1e-8
# Linear spline: one knot at 1.5; the fit is that of 1, x, (x - 1.5)+.
r <- sfit(2L, 1L, 4L, 1L, trace = 1L)
c(r$ncoef, r$size, r$desc, r$knots[1])
max(abs(r$coef[1:4] - c(0.9137548507311615, -0.6753982017706265, -0.4811521373593097,
                        0.3277884628092172))) < 1e-8
# Refused: an order the bases do not build, knots that contradict the size.
sfit(3L, 0L, 4L, 1L)$ncoef
sfit(4L, 0L, 4L, 1L, 3L, c(1.5, 3, 4.5))$ncoef
