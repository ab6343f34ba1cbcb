Z <- dyn.load("../../glmx/libGLMX.so")
# Hazard curves (mode 1) of a model whose time spline has close knots and
# large coefficients: 150 Weibull proportional-hazards times (shape 2,
# log-hazard -1 + 1.5 x1 + log(2t)) censored uniformly on (0, 3), fitted
# with the default schedule, minDis 0 and penalty 0 (its criterion is
# -2 logLik, so the fit keeps the largest model; nothing keeps a new knot
# away from an existing one).
set.seed(5)
n <- 150
x1 <- runif(n)
tt <- (-log(runif(n)) / exp(-1 + 1.5 * x1))^(1/2)
cc <- runif(n, 0, 3)
tm <- tt; tm[cc < tt] <- cc[cc < tt]; st <- as.double(tt <= cc)
y <- structure(c(tm, st), .Dim = c(n, 2))
cov <- list(x1 = structure(x1, stype = "ps", order = 4L), hareTime = structure(tm, order = 4L))
r <- .Call("hareFit", NULL, list(cov, y, NULL, NULL, NULL, list(stepping = 3L), NULL, NULL, 10L, NULL,
           0, NULL, 0, 0, NULL, 0, 1, 0, NULL))
# the case: time knots less than 0.01 apart, a coefficient above 1e4
kn <- sort(r[[6]][[3]][[6]])
c(min(kn[-1] - kn[-length(kn)]) < 0.01, max(abs(r[[2]])) > 1e4)
# Along each of three observations' grids (evaluation times 0.0005 apart):
# the log-hazard stays in a sane range, its exponential integrated by the
# trapezoid rule gives the cumulative hazard (to 1e-5), and it is the log
# of the cumulative hazard's central differences (to 2e-2 where the close
# knots bend it most; closer elsewhere).
j <- c(1, 50, 100)
sub <- list(x1 = structure(x1[j], stype = "ps", order = 4L), hareTime = structure(tm[j], order = 4L))
cur <- .Call("hareFit", NULL, list(sub, y[j, ], NULL, NULL, NULL, list(stepping = 0L), NULL, r[[2]], 10L,
             r[[6]], 1, seq(0.0005, 2, by = 0.0005), 0, 0, NULL, 0, 1, 0, NULL))
for(e in cur) {
  u <- e[[1]] <= 2
  t <- e[[1]][u]; H <- e[[2]][u]; lh <- e[[3]][u]; m <- length(t)
  Ht <- H[1] + c(0, cumsum((exp(lh[-1]) + exp(lh[-m])) / 2 * (t[-1] - t[-m])))
  k <- 2:(m - 1)
  d <- abs(lh[k] - log((H[k + 1] - H[k - 1]) / (t[k + 1] - t[k - 1])))
  print(c(sane = min(lh) > -10 && max(lh) < 5, integral = max(abs(Ht - H) / H) < 1e-5, slope = max(d) < 2e-2))
}
