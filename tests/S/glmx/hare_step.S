Z <- dyn.load("../../glmx/libGLMX.so")
hare <- function(cov, y, stepping = 3L, maxDim = 10L, printLevel = NULL)
  .Call("hareFit", NULL, list(cov, y, NULL, NULL, printLevel, list(stepping = stepping),
        NULL, NULL, maxDim, NULL, 0, NULL, 0, 0, NULL, 0, 1, 0, NULL))
# One addition step from the intercept: the table rates the linear term by
# its Rao statistic, U^2 / (I - c^2 / (lambda T)) at lambda = d / T (worked
# in NumPy), and adds it.
tm <- c(0.52, 1.31, 2.05, 0.33, 3.12, 1.74, 0.91, 2.60, 0.15, 1.05, 2.33, 0.72)
st <- c(1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0)
x1 <- c(0.2, 0.9, 0.1, 1.4, -0.3, 0.5, 1.1, -0.8, 0.7, 0.0, -0.2, 0.6)
y <- structure(c(tm, st), .Dim = c(12, 2))
r <- hare(list(x1 = x1), y, stepping = 5L, printLevel = c(0L, 0L, 0L, 0L, 1L, 0L, 0L, 0L))
matrix(r[[11]], ncol = 15, byrow = T)[2, c(1:4, 14)]
abs(r[[11]][30] - 6.562970144468032) < 1e-8
# Two identical covariates rate alike: the earlier one is added.
r <- .Call("hareFit", NULL, list(list(a = x1, b = x1), y, NULL, NULL, NULL,
      list(stepping = 5L, additive = 1L), NULL, NULL, 10L, NULL, 0, NULL, 0, 0, NULL, 0, 1, 0, NULL))
matrix(r[[11]], ncol = 15, byrow = T)[2, 1:4]
# Simulated data with a bend in x1 and an x1 by x2 product: the default
# schedule adds a linear term, knots and a product, then deletes, and the
# final model is the one with the best criterion seen.
set.seed(11)
n <- 400
x1 <- runif(n)
x2 <- runif(n)
eta <- -1 + 3 * (x1 - 0.5) * (x1 > 0.5) + 2 * x1 * x2
tt <- -log(runif(n)) / exp(eta)
cc <- runif(n, 0, 4)
tm <- tt; tm[cc < tt] <- cc[cc < tt]; st <- as.double(tt <= cc)
y <- structure(c(tm, st), .Dim = c(n, 2))
cov <- list(x1 = structure(x1, stype = "ps", order = 4L),
            x2 = structure(x2, stype = "ps", order = 4L),
            hareTime = structure(tm, order = 4L))
r <- hare(cov, y, maxDim = 12L)
h <- matrix(r[[11]], ncol = 15, byrow = T)
c(any(h[, 1] == 1 & h[, 2] == 2), any(h[, 1] == 1 & h[, 2] == 3), any(h[, 1] == 1 & h[, 2] == 4))
c(any(h[, 1] == 2 & h[, 2] == 2), any(h[, 1] == 2 & h[, 2] == 3), any(h[, 1] == 2 & h[, 2] == 4))
# The criterion (penalty 0: -2 logLik) of the returned model is the best.
min(h[, 12]) == -2 * r[[1]]
length(r[[2]]) == h[h[, 12] == min(h[, 12]), 14][1]
# Its basis specifications and coefficients given back rebuild the same
# design exactly, and the fit from there stays at the same likelihood.
r2 <- .Call("hareFit", NULL, list(cov, y, NULL, NULL, NULL, list(stepping = 0L), NULL, r[[2]],
            12L, r[[6]], 0, NULL, 0, 0, NULL, 0, 1, 0, NULL))
c(identical(r2[[3]], r[[3]]), abs(r2[[1]] - r[[1]]) < 1e-8)
# A stored product's design column is the factor its search rated: the
# candidate function of getPSCoefs2 and getPSVector2 on its knots times the
# linear factor.
cov <- list(x1 = structure(x1, stype = "ps", order = 4L),
            x2 = structure(x2, stype = "ps", order = 4L))
kn <- c(0.3, 0.5, 0.8)
spec <- list(list(2L, 1L, 1L, 0L, 0L, kn, 2L, 4L, 2L, 0L, c(1L, 1L, 1L)),
             list(2L, 1L, 2L, 0L, 0L, double(0), 1L, 4L, 2L, 0L, integer(0)),
             list(6L, 2L, c(1L, 2L), -1L, -1L, list(list(kn, double(0))), 1L, -1L, -1L, -1L, 1L))
r <- .Call("hareFit", NULL, list(cov, y, NULL, NULL, NULL, list(stepping = 0L), NULL, NULL, 12L,
           spec, 0, NULL, 0, 0, NULL, 0, 1, 0, NULL))
a <- .C("getPSCoefs2", 4L, kn, 0L, a = double(3))$a
f <- .C("getPSVector2", as.integer(n), 4L, a, 0L, kn, x1, out = double(n))$out
X <- matrix(r[[3]], nrow = n)
c(ncol(X), max(abs(X[, 5] - f * x2)) < 1e-12)
# Schedule 4 alternates additions and deletions and stops.
r <- hare(list(x1 = x1, x2 = x2), y, stepping = 4L)
length(r[[11]]) <= 15 * 20
