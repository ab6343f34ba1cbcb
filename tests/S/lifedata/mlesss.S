# Parametric fits of censored and truncated samples: kdist 1 to 6 agree at the
# optimum (estimates and log-likelihood) with the same likelihood written with
# scipy.stats (gumbel_l, norm, logistic; log data for even kdist, with the
# Jacobian of the logarithm for exact values) and maximised with scipy.optimize.
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/ml_data.Sin", sep = ""))) eval(e)
n <- length(xc)
ml <- function(d, kdist, ty = 0, tcodes = 0, nty = 0, lfix = c(0, 0, 0), theta = c(1, 0.5, 1),
    x = cbind(1, xc), kprint = 0, ny = 2, int = 1, e = 0.01, escale = 10) {
  nparm <- ncol(x) + 1
  .Fortran("mlesss", ivec = as.integer(c(0, ncol(x), ny, nty, kdist, 0, 0, int, 200, kprint, -1, -1)),
    rvec = as.single(c(0, escale, 0)), as.integer(n), as.integer(nparm), as.single(x),
    as.single(c(d$y, d$y2)[1:(n * ny)]), as.single(c(d$codes, rep(1, n), rep(0, n))),
    as.single(ty), as.single(tcodes), as.integer(lfix), as.single(rep(e, nparm)),
    double(nparm * (n + 5 * nparm + 12) + 6), integer(2 * nparm + 7),
    theta = as.single(theta), fsder = single(nparm), vcv = single(nparm^2), r = single(nparm^2),
    res = single(n * ny), fvdev = single(4 * n))
}
near <- function(a, b, tol) all(abs(a - b) <= tol * (1 + abs(b)))
ok <- function(f, d) c(f$ivec[11:12], near(f$theta, d$theta, 2e-3), near(f$rvec[3], d$xlike, 1e-5))
ok(ml(d1, 1), d1)
ok(ml(d2, 2), d2)
ok(ml(d3, 3), d3)
ok(ml(d4, 4), d4)
ok(ml(d5, 5), d5)
ok(ml(d6, 6), d6)
# left truncation of eight normal observations
ok(ml(d3, 3, ty = tr$ty, tcodes = tr$tcodes, nty = 1), tr)
# covariance: symmetric, positive variances, correlations with a unit diagonal
f <- ml(d3, 3)
V <- matrix(f$vcv, 3)
c(all(abs(V - t(V)) <= 1e-6 * max(abs(V))), all(V[c(1, 5, 9)] > 0), all(abs(f$r[c(1, 5, 9)] - 1) < 1e-6))
# the per-observation terms add up to the log-likelihood
near(sum(f$fvdev[n + 1:n]), f$rvec[3], 1e-5)
# two identical covariate columns: ierfit 6, theta untouched
f <- ml(d3, 3, x = cbind(1, xc, xc), theta = c(1, 0.5, 0.5, 1), lfix = c(0, 0, 0, 0))
c(f$ivec[11], f$theta)
# kdist 2 with an exact value 0: ierfit 4
d0 <- d2
d0$y[1] <- 0
d0$codes[1] <- 1
ml(d0, 2)$ivec[11]
# mllike: the log-likelihood at two given parameter sets (scipy) over the first
# row of each column; all parameters fixed makes iervcv 6
X <- as.single(cbind(1, xc))
Y <- as.single(c(d3$y, d3$y2))
L <- .Fortran("mllike", ivec = as.integer(c(0, 2, 2, 0, 3, 0, 0, 1, 200, 0, -1, -1)),
  rvec = as.single(c(0, 10, 0)), as.integer(n), 3:3, X, X, Y, Y,
  as.single(c(d3$codes, rep(1, n), rep(0, n))), as.single(0), as.single(0), as.single(0),
  lfix = integer(3), as.single(rep(0.01, 3)), double(3 * (n + 27) + 6), integer(13),
  thetas = as.single(c(1, 1, 0.7, 0.7, 1.3, 0.71)), 2:2, single(3), single(9), single(9),
  single(2 * n), single(4 * n))
near(L$thetas[c(1, 4)], c(-35.370686785091074, -34.77099543146096), 1e-6)
c(L$ivec[11:12], L$lfix)
# varcov with sigma = 0 computes nothing and gives 8
.Fortran("varcov", double(n * 2), Y, as.single(d3$codes), as.single(rep(1, n)), 0:0,
  as.single(0), as.single(0), as.integer(n), 2:2, 2:2, 3:3, c(1., 1., 0.), score = double(3),
  integer(3), 3:3, 0.0, V = rep(-1.0, 9), double(40), integer(8), iervcv = -1:-1, 0:0)[c("score", "V", "iervcv")]
# kprint 2: the labelled trace of the inputs, then of the results, in order
tf <- "trace.txt"
sink(tf)
tr2 <- ml(d3, 3, kprint = 2)
sink()
lines <- scan(tf, what = "", sep = "\n")
lines[grep("=", lines)]
c(tr2$ivec[11:12], near(tr2$theta, d3$theta, 2e-3))
