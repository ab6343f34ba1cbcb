Z <- dyn.load("../../glmx/libGLMX.so")
hare <- function(cov, y, spec = NULL, stepping = 3L, mode = 0, beta = NULL, trunc = NULL,
                 weights = NULL, maxDim = 10L, printLevel = NULL, times = NULL)
  .Call("hareFit", NULL, list(cov, y, weights, NULL, printLevel, list(stepping = stepping),
        NULL, beta, maxDim, spec, mode, times, 0, 0, trunc, 0, 1, 0, NULL))
# Intercept only, exact and right-censored times: beta0 = log(d/T),
# logLik = d log(d/T) - d; history row 0 as the starting model.
y0 <- structure(c(0.5, 1.2, 2.0, 0.3, 3.1, 1.7, 1, 1, 0, 1, 0, 1), .Dim = c(6, 2))
r <- hare(list(), y0)
abs(r[[2]] - log(4/8.8)) < 1e-10
abs(r[[1]] - (4 * log(4/8.8) - 4)) < 1e-10
r[[11]][1:10]
r[[11]][14:15]
# A linear covariate and a linear time axis, no stepping; against the
# likelihood written from the contribution table and maximised by SciPy
# (quad for the cumulative hazards, then minimize), without and with left
# truncation.
tm <- c(0.52, 1.31, 2.05, 0.33, 3.12, 1.74, 0.91, 2.60, 0.15, 1.05, 2.33, 0.72)
st <- c(1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0)
x1 <- c(0.2, 0.9, 0.1, 1.4, -0.3, 0.5, 1.1, -0.8, 0.7, 0.0, -0.2, 0.6)
y <- structure(c(tm, st), .Dim = c(12, 2))
cov <- list(x1 = x1, hareTime = structure(tm, order = 4L))
spec <- list(list(1L, 1L, 1L, 0L, 0L, double(0), 1L, 0L, 2L, 0L, integer(0)),
             list(2L, 1L, 2L, 0L, 1L, double(0), 1L, 4L, 2L, 1L, integer(0)))
r <- hare(cov, y, spec, stepping = 0L)
abs(r[[1]] - -9.226160093511727) < 1e-8
max(abs(r[[2]] - c(-2.8190171576397858, 2.4511677524082622, 1.2051085725691717))) < 1e-6
max(abs(r[[5]])) < 1e-6
tr <- structure(c(0.1, 0.5, 0.2, 0, 1.0, 0.3, 0.2, 0.4, 0.05, 0.5, 0.0, 0.1, rep(1, 12)),
                .Dim = c(12, 2))
r2 <- hare(cov, y, spec, stepping = 0L, trunc = tr)
abs(r2[[1]] - -8.258176086700576) < 1e-8
max(abs(r2[[2]] - c(-2.1893411344332465, 2.1765280952409007, 0.8686479335567401))) < 1e-6
# The returned specifications and coefficients rebuild the model: the
# table of mode 2 holds the closed-form cumulative hazard
# exp(b0 + b1 x) (exp(b2 t) - 1) / b2 at each time.
b <- r[[2]]
tab <- hare(cov, y, r[[6]], mode = 2, beta = b, times = 1)
H <- exp(b[1] + b[2] * x1) * (exp(b[3] * tm) - 1) / b[3]
max(abs(tab[25:36] - H)) < 1e-9
tab[1:12]
# Mode 1: along each observation's grid the cumulative hazard is the
# closed form and the log-hazard b0 + b1 x + b2 t.
cur <- hare(cov, y, r[[6]], mode = 1, beta = b, times = c(0.5, 1, 2))
e <- cur[[5]]
abs(e[[2]][e[[1]] == 3.12] - H[5]) < 1e-9
max(abs(e[[3]] - (b[1] + b[2] * x1[5] + b[3] * e[[1]]))) < 1e-12
length(e[[4]])
# With the covariance, the delta-method variances of the hazard and of the
# cumulative hazard: h^2 x' V x with x = (1, x1, t), and d' V d with d the
# closed-form gradient of exp(b0 + b1 x)(exp(b2 t) - 1)/b2.
V <- matrix(r[[4]], 3)
cur <- .Call("hareFit", NULL, list(cov, y, NULL, NULL, NULL, list(stepping = 0L), NULL, b, 10L,
             r[[6]], 1, c(0.5, 1, 2), 0, 0, NULL, 0, 1, 0, r[[4]]))
e <- cur[[5]]
tt <- e[[1]]
x <- x1[5]
hz <- exp(b[1] + b[2] * x + b[3] * tt)
X <- cbind(1, x, tt)
E <- exp(b[1] + b[2] * x)
HH <- E * (exp(b[3] * tt) - 1) / b[3]
G <- cbind(HH, x * HH, E * (tt * exp(b[3] * tt) / b[3] - (exp(b[3] * tt) - 1) / b[3]^2))
vh <- vH <- double(length(tt))
for (i in 1:length(tt)) {
  vh[i] <- hz[i]^2 * sum(X[i, ] * (V %*% X[i, ]))
  vH[i] <- sum(G[i, ] * (V %*% G[i, ]))
}
max(abs(e[[4]] - vh) / vh) < 1e-9
max(abs(e[[5]] - vH) / vH) < 1e-9
# Every cell of status (right, exact, left, interval) by truncation (none,
# left, right, interval): the fit, its covariance and score against the
# same SciPy likelihood (covariance from central differences).
d <- c(0.8,0,0, 0,0,1, 0.3, 1.9,0,1, 0,0,1,-0.4, 0.6,0,2, 0,0,1,1.2, 0.4,1.5,3, 0,0,1,0.1,
 1.1,0,0, 0.3,0,2,0.9, 2.2,0,1, 0.5,0,2,-1.0, 1.4,0,2, 0.2,0,2,0.5, 0.9,2.5,3, 0.4,0,2,-0.2,
 0.7,0,0, 2.0,0,0,0.6, 1.2,0,1, 3.0,0,0,0.0, 0.5,0,2, 1.5,0,0,-0.7, 0.3,1.0,3, 2.5,0,0,1.5,
 1.6,0,0, 0.2,3.0,3,-0.3, 0.9,0,1, 0.1,2.0,3,0.8, 1.3,0,2, 0.5,4.0,3,0.2, 0.6,1.8,3, 0.3,2.6,3,-0.5,
 2.9,0,1, 0,0,1,0.4, 0.2,0,1, 0,0,1,1.0)
d <- matrix(d, ncol = 7, byrow = T)
y <- structure(c(d[, 1:3]), .Dim = c(18, 3))
tr <- structure(c(d[, 4:6]), .Dim = c(18, 3))
tup <- d[, 1]; tup[d[, 3] == 3] <- d[d[, 3] == 3, 2]
cov <- list(x1 = d[, 7], hareTime = structure(tup, order = 4L))
spec <- list(list(1L, 1L, 1L, 0L, 0L, double(0), 1L, 0L, 2L, 0L, integer(0)),
             list(2L, 1L, 2L, 0L, 1L, double(0), 1L, 4L, 2L, 1L, integer(0)))
r <- hare(cov, y, spec, stepping = 0L, trunc = tr)
abs(r[[1]] - -14.254297000472878) < 1e-8
max(abs(r[[2]] - c(-1.0528521921629665, 0.7335226494778844, 0.540719541596093))) < 1e-6
V <- c(0.369616954692371, -0.1649436800491991, -0.2031024617345994, -0.1649436800491991,
       0.34247160357494055, 0.05343672932370384, -0.20310246173459942, 0.05343672932370383,
       0.18707270549391727)
max(abs(r[[4]] - V)) < 1e-5
max(abs(r[[5]])) < 1e-6
# The time axis as a spline with knots 0.8, 1.5 and 2.2 (its space with the
# intercept: natural cubic splines on those knots, linear outside; SciPy's
# CubicSpline with natural ends in the same likelihood).
spec[[2]] <- list(2L, 1L, 2L, 0L, 1L, c(0.8, 1.5, 2.2), 2L, 4L, 2L, 1L, c(1L, 1L, 1L))
r <- hare(cov, y, spec, stepping = 0L, trunc = tr)
abs(r[[1]] - -14.17294719689685) < 1e-7
abs(r[[2]][2] - 0.5905584860463748) < 1e-5
# A time-varying effect: the product of x1 and time, log-hazard
# b0 + b1 x + b2 t + b3 x t, against the same SciPy likelihood.
spec <- list(list(1L, 1L, 1L, 0L, 0L, double(0), 1L, 0L, 2L, 0L, integer(0)),
             list(2L, 1L, 2L, 0L, 1L, double(0), 1L, 4L, 2L, 1L, integer(0)),
             list(6L, 2L, c(1L, 2L), -1L, -1L, list(list(double(0), double(0))), 1L, -1L, -1L,
                  -1L, 1L))
r <- hare(cov, y, spec, stepping = 0L, trunc = tr)
abs(r[[1]] - -13.057851339274496) < 1e-8
max(abs(r[[2]] - c(-1.6677757563583615, 1.7695706573178, 0.9668105129435846,
                   -1.1364768727938317))) < 1e-6
# x1 times a time spline on 0.8, 1.5 and 2.2, linear beyond the last
# knot: (t - 0.8)^3+ - 2 (t - 1.5)^3+ + (t - 2.2)^3+ (worked by hand), its
# knots met only through the product.
spec[[3]][[6]] <- list(list(double(0), c(0.8, 1.5, 2.2)))
r <- hare(cov, y, spec, stepping = 0L, trunc = tr)
abs(r[[1]] - -12.4043017390255) < 1e-8
max(abs(r[[2]] - c(-1.8466306640185537, 1.4323094553768336, 1.1773149571622037,
                   -1.3229106379611624))) < 1e-6
# A categorical covariate with level 2 as its group: the closed form of
# two exponential groups, logLik = sum d log(d/T) - d.
tm <- c(0.52, 1.31, 2.05, 0.33, 3.12, 1.74, 0.91, 2.60, 0.15, 1.05, 2.33, 0.72)
st <- c(1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0)
y <- structure(c(tm, st), .Dim = c(12, 2))
g <- c(1, 2, 3, 2, 1, 3, 2, 2, 1, 3, 1, 2)
spec <- list(list(4L, 1L, 1L, -1L, 0L, list(c(2), c(1, 3)), 1L, 0L, 2L, 0L, 1L))
r <- hare(list(g = structure(g, stype = "ds", knots = c(1, 2, 3))), y, spec, stepping = 0L)
abs(r[[1]] - -13.93779888094453) < 1e-9
max(abs(r[[2]] - c(-0.7848143690857692, 0.11357202391387367))) < 1e-7
# A covariate measured at times 0, 1 and 2 of each case, linearly
# interpolated and constant after the last time: against SciPy (quad over
# the interpolated path, then minimize).
tp <- list(); zv <- list()
for (i in 1:12) { tp[[i]] <- c(0, 1, 2); zv[[i]] <- c(0.1 * i, 0.1 * i + 0.5, 0.2 * i) }
cov <- list(timeDependent = structure(tp, kind = 1), z = zv)
spec <- list(list(3L, 1L, 2L, 0L, 0L, double(0), 1L, 4L, 2L, 1L, integer(0)))
r <- hare(cov, y, spec, stepping = 0L)
abs(r[[1]] - -13.932305296708025) < 1e-8
max(abs(r[[2]] - c(-0.8988571962501182, 0.14700995474905046))) < 1e-6
# A spline in that covariate with knots 0.6, 1 and 1.6 (with the intercept
# the natural cubic splines on those knots), the path crossing the knots
# along time: against SciPy's CubicSpline with natural ends.
spec <- list(list(3L, 1L, 2L, 0L, 0L, c(0.6, 1.0, 1.6), 2L, 4L, 2L, 1L, c(1L, 1L, 1L)))
r <- hare(cov, y, spec, stepping = 0L)
abs(r[[1]] - -13.488423972633756) < 1e-7
# Products with that path: x1 z(t), then t z(t); log-hazards
# b0 + b1 z(t) + b2 x1 + b3 x1 z(t) and b0 + b1 z(t) + b2 t + b3 t z(t)
# against SciPy.
x1 <- c(0.2, 0.9, 0.1, 1.4, -0.3, 0.5, 1.1, -0.8, 0.7, 0.0, -0.2, 0.6)
cov <- list(timeDependent = structure(tp, kind = 1), z = zv, x1 = x1)
spec <- list(list(3L, 1L, 2L, 0L, 0L, double(0), 1L, 4L, 2L, 1L, integer(0)),
             list(1L, 1L, 3L, 0L, 0L, double(0), 1L, 0L, 2L, 0L, integer(0)),
             list(6L, 2L, c(2L, 3L), -1L, -1L, list(list(double(0), double(0))), 1L, -1L, -1L,
                  -1L, 1L))
r <- hare(cov, y, spec, stepping = 0L)
abs(r[[1]] - -9.574267575968376) < 1e-8
max(abs(r[[2]] - c(-3.1496676771036913, 1.5847938088792701, 2.375081881319889,
                   -0.2478336397147639))) < 1e-6
cov <- list(timeDependent = structure(tp, kind = 1), z = zv, hareTime = structure(tm, order = 4L))
spec[[2]] <- list(2L, 1L, 3L, 0L, 1L, double(0), 1L, 4L, 2L, 1L, integer(0))
r <- hare(cov, y, spec, stepping = 0L)
abs(r[[1]] - -13.43724690681744) < 1e-8
max(abs(r[[2]] - c(0.1229788040049728, -1.0554193734013664, -0.9691590774316718,
                   0.9605809804452653))) < 1e-6
# Its specifications (the time points' record an empty list) given back
# evaluate it: mode 2's cumulative hazards equal the fit's.
tab <- hare(cov, y, r[[6]], mode = 2, beta = r[[2]], times = 1)
max(abs(tab[25:36] - r[[7]])) < 1e-9
# A categorical covariate measured at times 0, 1 and 2, its last value
# before t carried forward, with level 2 as its group: against SciPy.
gv <- list()
lv <- c(1, 2, 3, 2, 2, 1, 3, 1, 2, 2, 3, 1, 1, 2, 2, 3, 1, 2)
for (i in 1:12) gv[[i]] <- lv[((i - 1) %% 6) * 3 + 1:3]
cov <- list(timeDependent = structure(tp, kind = 1),
            g = structure(gv, stype = "ds", knots = c(1, 2, 3) + 0))
spec <- list(list(5L, 1L, 2L, -1L, 0L, list(c(2) + 0, c(1, 3) + 0), 1L, 0L, 2L, 1L, 1L))
r <- hare(cov, y, spec, stepping = 0L)
abs(r[[1]] - -13.758208808255015) < 1e-8
max(abs(r[[2]] - c(-0.552735021872265, -0.4454428659282734))) < 1e-6
# With no iteration allowed the fit fails and reports the log-likelihood
# at the starting coefficient 3 (hazard e^3); the interval-censored
# observation (5, 6], whose probability underflows, contributes log(eps).
yi <- structure(c(0.5, 1.2, 2.0, 0.3, 5, 1.7, 0, 0, 0, 0, 6, 0, 1, 1, 0, 1, 3, 1), .Dim = c(6, 3))
r <- .Call("hareFit", NULL, list(list(), yi, NULL, NULL, NULL, NULL, list(iter.max = 0L), 3, 10L,
      NULL, 0, NULL, 0, 0, NULL, 0, 1, 0, NULL))
abs(r[[1]] - -136.2286287582928) < 1e-9
# A fit leaves its arguments as they were: a second fit of the same
# categorical covariate (double levels, used in place) gives the same model.
set.seed(5)
n <- 300
x1 <- runif(n)
g <- sample(1:4, n, replace = T)
tt <- -log(runif(n)) / exp(-1 + 2 * x1 + 0.5 * (g == 2) - (g == 4))
cc <- runif(n, 0, 4)
tm <- tt; tm[cc < tt] <- cc[cc < tt]
y <- structure(c(tm, as.double(tt <= cc)), .Dim = c(n, 2))
cov <- list(x1 = x1, g = structure(g, stype = "ds", knots = as.double(1:4)))
r1 <- hare(cov, y, maxDim = 12L)
r2 <- hare(cov, y, maxDim = 12L)
c(r1[[1]] == r2[[1]], length(r1[[2]]) == length(r2[[2]]))
# Input errors.
hare(list(), y0, maxDim = as.double(10))
hare(list(), y0, weights = c(1, 1, 0, 1, 1, 1))
.Call("hareFit", NULL, list(list(), y0, NULL, NULL, NULL, list(nosuch = 1), NULL, NULL, 10L,
      NULL, 0, NULL, 0, 0, NULL, 0, 1, 0, NULL))
hare(list(), y0, mode = 3)
hare(list(x = structure(c(1, 2, 3, 4, 5, 6) / 7, stype = "ps", order = 1L)), y0)
hare(list(hareTime = structure(y0[, 1], order = 9L)), y0)
hare(list(), y0, trunc = structure(c(0.8, 0.6, 0, 0, 0, 0, rep(1, 6)), .Dim = c(6, 2)))
hare(list(), y0, weights = c(1, 1))
