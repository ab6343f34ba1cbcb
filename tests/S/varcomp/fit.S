# Maximum-likelihood variance components through the minimisers: random
# effects only against a dense Nelder-Mead fit (SciPy), with fixed effects
# against statsmodels MixedLM (reml = False); both black boxes.
# reference values from NumPy, SciPy and statsmodels (black box)
# the shared data, reference values and helpers of these transcripts
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/shared_setup.Sin", sep = ""))) eval(e)
# random effects only: the minimum agrees with a dense Nelder-Mead fit of the
# Gaussian likelihood; every mode finds it
zfit <- function(mode, x0 = as.double(c(10, 0.5, 2)), tol = 1e-10)
  .C("zonly_", mode = as.integer(mode), n, q, K, 3L, sizes, rho = yty, zty, ztz, x = x0, gr = double(3),
    double(3), double(3), H = double(6), liv = 200L, integer(200), lv = 2000L, double(2000), double(q),
    double(q * q), double(q * q), c = double(q), double(q * q), tol, 1e-10, f = double(1), rc = double(1),
    v1 = double(1), it = integer(1), nfact = integer(1), nf = integer(1), ng = integer(1),
    code = integer(1), info = integer(1))
for (m in 0:2) {
  z <- zfit(m)
  cat("mode", z$mode, "code in 1..4:", z$code >= 1 && z$code <= 4, "info", z$info, "\n")
  ok("  estimates", z$x, x.mlz, 1e-4); ok("  f", z$f, x.mlzf, 1e-8)
  if (m >= 1) cat("  one factorisation per function value:", z$nfact == z$nf, "\n")
  if (m >= 1) cat("  raw gradient near 0:", all(abs(z$gr) < 1e-3), "\n")
}
ok("  predictions", z$c, x.blupz, 1e-4)
cat("  rho at the optimum is n:", abs(z$rho - n) < 1e-3, " rcond in (0, 1]:", z$rc > 0 && z$rc <= 1, "\n")
# the packed raw Hessian of mode 2 agrees with coz_ at the estimates
gb <- .C("getb_", n, q, K, 0L, sizes, yty, zy = zty, ztz, v = z$x[1:2], s = z$x[3], w = double(q), double(q),
  R = double(q * q), f = double(1), rc = double(1), gn = double(1), info = integer(1))
ok("getb f at the estimates", gb$f, z$f, 1e-10); ok("getb predictions", gb$zy, z$c, 1e-8)
cat("getb gradient norm small:", gb$gn < 1e-3, "\n")
cz <- .C("coz_", 0L, n, q, K, 3L, sizes, zty, ztz, gb$w, double(q * q), double(q * q), 0.0, 0.0,
  (yty - sum(gb$w^2)) / z$x[3], gb$v, 0.0, z$x[3], c = double(q), gb$R, g = double(3), H = double(6),
  info = integer(1))
ok("raw Hessian", z$H, cz$H, 1e-4)
# modes outside 0..2 are clamped; a zero residual variance stops at once with
# the inputs left as they came
cat("modes", zfit(5)$mode, zfit(-3)$mode, "\n")
z0 <- zfit(1, as.double(c(1, 2, 0)), 1e-8)
print(c(z0$code, z0$info, z0$x, z0$nfact, z0$f, z0$rc, z0$v1))
z0 <- zfit(1, as.double(c(1, -2, 1)))
print(c(z0$code, z0$info, z0$x))
# with fixed effects: statsmodels' MixedLM (reml = False) as the reference
x0 <- as.double(c(0.5, 0.5, 0.3, 2, 1.4))
th0 <- sqrt(x0[1:2] / x0[3])
s0 <- smw(th0)
u0 <- .C("upxz_", p, q, K, sizes, 0L, 0L, xtz, zty, th0, s0$R, W = double(q * p), w = double(q), info = integer(1))
xfit <- function(mode)
  .C("mlxz_", mode = as.integer(mode), n, p, q, K, 3L, sizes, xtx, xty, xtz, rho = yty, zty, ztz, x = x0,
    gr = double(5), double(5), double(5), H = double(15), 200L, integer(200), 2000L, double(2000), u0$W, u0$w,
    double(q * q), double(p * q), double(q * q), c = double(q), s0$R, double(p * p), double(p), double(p),
    1e-10, 1e-10, f = double(1), rc = double(1), v1 = double(1), it = integer(1), nfact = integer(1),
    nf = integer(1), ng = integer(1), code = integer(1), info = integer(1))
for (m in 0:2) {
  z <- xfit(m)
  cat("mlxz mode", z$mode, "code in 1..4:", z$code >= 1 && z$code <= 4, "info", z$info, "\n")
  ok("  estimates", z$x, x.mlx, 1e-3); ok("  f", z$f, x.mlxf, 1e-6)
  if (m >= 1) cat("  the first value reuses the caller's factor:", z$nfact == z$nf - 1, "\n")
  if (m >= 1) cat("  raw gradient near 0:", all(abs(z$gr) < 1e-3), "\n")
}
