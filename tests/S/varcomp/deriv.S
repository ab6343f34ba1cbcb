# Derivatives of the variance-components likelihood, predictions and
# finite differences, against central differences of the dense negative
# log-likelihood computed with NumPy (black box).
# reference values from NumPy, SciPy and statsmodels (black box)
# the shared data, reference values and helpers of these transcripts
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/shared_setup.Sin", sep = ""))) eval(e)
# derivatives at gamma = (0.64, 0.36), sigma^2 = 0.5, beta = (1.9, 1.4) against
# central differences of the dense negative log-likelihood (NumPy)
th <- c(0.8, 0.6); s2 <- 0.5; beta <- c(1.9, 1.4)
s <- smw(th)
u <- .C("upxz_", p, q, K, sizes, 0L, 0L, xtz, zty, th, s$R, W = double(q * p), w = double(q), info = integer(1))
g <- .C("gradz_", q, K, sizes, zty, ztz, th, s2, s$R, u$w, double(q), g = double(K), info = integer(1))
ok("gradz", g$g, x.gz, 1e-6)
gx <- .C("gmlxz_", p, q, K, sizes, xtz, zty, ztz, th, s2, beta, s$R, u$W, u$w, double(q), g = double(K),
  info = integer(1))
ok("gmlxz", gx$g, x.gx, 1e-6)
hz <- .C("hessz_", q, K, 3L, sizes, zty, ztz, th, 0.0, s2, s$R, u$w, A = double(q * q), B = double(q * q),
  c = double(q), g = double(K), H = double(6), info = integer(1))
ok("hessz gradient", hz$g, x.gz, 1e-6)
ok("hessz gamma block and sigma^2 row", hz$H[1:5], x.hz[1:5], 1e-5)
hx <- .C("hmlxz_", p, q, K, 3L, sizes, xtz, zty, ztz, th, 0.0, s2, beta, s$R, u$W, u$w, A = double(q * q),
  D = double(p * q), B = double(q * q), c = double(q), g = double(K), H = double(15), info = integer(1))
ok("hmlxz gradient", hx$g, x.gx, 1e-6)
ok("hmlxz gamma, sigma^2 and beta-gamma entries", hx$H[c(1:5, 7, 8, 11, 12)], x.hx[c(1:5, 7, 8, 11, 12)], 1e-5)
# coz_: the sigma^2 entries completed, gamma block in sigma_k^2 units, predictions
rho <- x.vyy / s2
cz <- .C("coz_", 0L, n, q, K, 3L, sizes, zty, ztz, u$w, double(q * q), double(q * q), 0.0, 0.0, rho, th, 0.0, s2,
  c = double(q), s$R, g = double(3), H = double(6), info = integer(1))
ok("coz gradient", cz$g, c(x.gz, x.gs2), 1e-6); ok("coz Hessian", cz$H, x.coz, 1e-5)
ok("coz predictions", cz$c, x.predz, 1e-10)
rhox <- (x.vyy - 2 * sum(beta * x.vxy) + sum(beta * (matrix(x.vxx, 2) %*% beta))) / s2
cx <- .C("coxz_", 0L, n, p, q, K, 3L, sizes, xtx, xty, xtz, zty, ztz, u$W, u$w, double(q * q), double(p * q),
  double(q * q), S = double(p * p), 0.0, 0.0, 0.0, rhox, th, 0.0, s2, beta, c = double(q), s$R, g = double(5),
  H = double(15), info = integer(1))
ok("coxz beta gradient", cx$g[4:5], x.gbeta, 1e-6); ok("coxz Hessian", cx$H, x.coxz, 1e-5)
ok("coxz X'V-1X", cx$S, x.vxx, 1e-10); ok("coxz predictions", cx$c, x.predx, 1e-10)
# getb_: with every sigma_k^2 = 0 the predictions are 0 and f = y'y/(2 sigma^2) + n log sigma
gb <- .C("getb_", n, q, K, 0L, sizes, yty, zy = zty, ztz, v = as.double(c(0, 0)), s = 2.25, double(q), double(q),
  double(q * q), f = double(1), rc = double(1), gn = double(1), info = integer(1))
print(gb$zy); ok("f at sigma_k = 0", gb$f, yty / 4.5 + 24 * log(1.5), 1e-12); print(c(gb$v, gb$s, gb$rc))
# at (0.32, 0.18, 0.5): f of the dense likelihood; variances become theta and sigma
gb <- .C("getb_", n, q, K, 0L, sizes, yty, zy = zty, ztz, v = c(0.32, 0.18), s = 0.5, double(q), double(q),
  double(q * q), f = double(1), rc = double(1), gn = double(1), info = integer(1))
ok("getb f", gb$f, x.f, 1e-10); ok("getb theta, sigma", c(gb$v, gb$s), c(0.8, 0.6, sqrt(0.5)), 1e-12)
ok("getb predictions", gb$zy, x.predz, 1e-10)
ok("getb gradient norm", gb$gn, sqrt(sum((c(x.gz * th, 2 * sqrt(s2) * x.gs2 / 2)^2))), 1e-6)
# a negative variance or sigma^2 <= 0: nothing computed, inputs as they came
gb <- .C("getb_", n, q, K, 0L, sizes, yty, zty, ztz, v = c(0.3, -0.1), s = 0.5, double(q), double(q),
  double(q * q), f = double(1), rc = double(1), gn = double(1), info = integer(1))
print(c(gb$v, gb$s, gb$f, gb$rc, gb$gn))
# finite differences in sigma^2 against central differences of the dense likelihood
b <- x.fdb
fd <- .C("fdz_", n, q, K, 0L, sizes, yty, zty, ztz, double(q), double(q), c(0.32, 0.18), s2, b,
  double(q * q), double(K), d2 = double(1), g = double(K), x.fdf0, 1e-10, info = integer(1))
ok("fdz d2", fd$d2, x.fdd2, 1e-3); ok("fdz mixed", fd$g, x.fdg, 1e-3)
fx <- .C("fdxz_", n, p, q, K, 3L, sizes, xtx, xty, xtz, yty, zty, ztz, double(q * p), double(q), double(q),
  double(p), double(p), c(0.32, 0.18), s2, beta, x.fxb, double(q * q), double(K), d2 = double(1),
  g = double(K), gb = double(p), x.fxf0, 1e-10, info = integer(1))
ok("fdxz d2", fx$d2, x.fxd2, 1e-3); ok("fdxz mixed", fx$g, x.fxg, 1e-3); ok("fdxz beta", fx$gb, x.fxgb, 1e-3)
# sigma^2 = 0 takes the larger step (1 + 0)*eps^(1/4): s1 = 0.01 for eps = 1e-8
fd0 <- .C("fdz_", 2L, 1L, 1L, 0L, 1L, 4.0, 2.0, 1.0, double(1), double(1), 0.0, 0.0, 0.0, double(1),
  th = double(1), d2 = double(1), g = double(1), 0.0, 1e-8, info = integer(1))
ok("fdz step at sigma^2 = 0", fd0$d2, ((4 / 0.04 + 2 * log(sqrt(0.02))) - 2 * (4 / 0.02 + 2 * log(0.1))) / 1e-4, 1e-9)
