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
x1 <- c(1.25, 1.794, 1.551, 0.45, 0.6, 1.747, 0.011, 1.642, 1.594, 0.936, 0.606, 0.557, 0.51, 0.89, 1.009, 1.107, 1.991, 1.585, 1.244, 1.978, 0.431, 0.32, 1.225, 0.088, 0.071, 1.03, 0.932, 1.834, 1.258, 1.028, 0.994, 0.495, 0.024, 0.385, 1.384, 0.401, 0.739, 0.007, 1.66, 0.309)
x2 <- c(-0.112, 0.11, 0.064, -1.225, 0.076, 1.359, -1.547, 0.859, 0.119, -0.641, 2.0, 0.762, -1.199, 0.075, 0.577, -0.189, 0.683, -0.067, 0.667, 1.439, -0.676, 0.203, -0.463, 0.127, -1.187, -0.579, -0.196, 0.899, 1.145, -1.324, -0.795, 0.647, -1.992, -0.463, -0.097, 1.257, 0.689, -0.327, -0.369, -0.25)
x3 <- c(-0.615, 0.856, 0.105, -0.639, 0.768, 0.283, 0.139, -0.247, -0.178, -0.521, -0.924, 0.752, -0.065, 0.095, -0.356, 0.503, -0.95, -0.256, -0.939, -0.754, 0.934, 0.316, -0.144, 0.047, 0.746, -0.312, 0.181, 0.367, -0.289, 0.038, 0.53, 0.818, -0.698, 0.867, -0.99, 0.506, 0.621, -0.726, -0.162, 0.631)
y <- as.double(c(0, 8, 11, 2, 2, 10, 0, 6, 7, 4, 5, 0, 0, 2, 1, 3, 8, 5, 3, 9, 5, 2, 1, 0, 3, 2, 2, 8, 3, 2, 1, 2, 2, 4, 5, 2, 4, 0, 13, 2))
X <- cbind(x1, x2, x3)
# Each trace row: AIC = -2L + p * 2 and BIC = -2L + p * log(40) (Poisson:
# dim = p); the first row is action 1, direction 1 with NaN in columns 7-14;
# the returned log-likelihood is that of the row with the least criterion.
check <- function(r, bic = F) {
  tr <- matrix(r$trace[1:(8 * 15)], 8)
  k <- sum(tr[, 3] > 0)
  tr <- tr[1:k, , drop = F]
  crit <- if(bic) tr[, 7] else tr[, 6]
  c(all(abs(tr[, 6] - (-2 * tr[, 5] + 2 * tr[, 3])) < 1e-9),
    all(abs(tr[, 7] - (-2 * tr[, 5] + log(40) * tr[, 3])) < 1e-9),
    tr[1, 1] == 1, tr[1, 2] == 1, all(is.na(tr[1, 8:15])),
    abs(r$loglik - tr[crit == min(crit), 5][1]) < 1e-6)
}
for(m in 1:6) {
  r <- fit(y, X, 1L, 5L, method = m, maxDim = 4L, size = if(m == 2 || m == 6) 1L else 0L)
  print(c(m, r$ncoef, r$size))
  print(check(r))
}
r <- fit(y, X, 1L, 5L, method = 3L, maxDim = 4L, size = 0L, bic = 1L)
check(r, bic = T)
# Forward selection enters x1, then x3 (Rao statistics above 1.5), not x2;
# the saved model by AIC is intercept + x1 + x3, as statsmodels' GLM fits it.
r <- fit(y, X, 1L, 5L, method = 1L, maxDim = 4L, size = 0L)
abs(r$coef[1:3] - c(-0.020064832964975077, 1.1814479355092744, 0.2277320051016224)) < 5e-3
abs(r$loglik - -80.49430766785116) < 1e-3
# The regression family with forward selection keeps x1: numpy's least
# squares gives the coefficients, sigma = sqrt(RSS/n) and R/sigma.
r <- fit(y, X, 19L, 0L, method = 1L, maxDim = 4L, size = 0L)
r$ncoef
abs(r$coef[1:3] - c(0.0063173178922975234, 3.949008609241725, 2.272316871817629)) < 1e-10
abs(r$loglik - -89.58953970273514) < 1e-9
abs(r$info[1:4] - c(2.7833069404962605, 0, 2.620970563191816, 1.6432770503995968)) < 1e-10
