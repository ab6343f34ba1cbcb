# The S function for variance components on the crossed design of the
# other transcripts, against SciPy, statsmodels and NumPy (black box).
# reference values from NumPy, SciPy and statsmodels (black box)
# the shared data, reference values and helpers of these transcripts
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/shared_setup.Sin", sep = ""))) eval(e)
# the S function: random effects only (dense SciPy fit), with fixed effects
# (statsmodels MixedLM), and MINQUE without and with the projection (NumPy)
v <- varcomp(y, cbind(a, b))
cat("code in 1..4:", v$code >= 1 && v$code <= 4, "\n")
ok("ML variances", v$variances, x.mlz, 1e-4); ok("ML f", v$objective, x.mlzf, 1e-8)
ok("predictions", v$random, x.blupz, 1e-4)
v <- varcomp(y, cbind(a, b), cbind(1, xc), mode = 1)
ok("ML with X", c(v$variances, v$coefficients), x.mlx, 1e-3); ok("f", v$objective, x.mlxf, 1e-6)
v <- varcomp(y, cbind(a, b), method = "MINQUE", tol = 0)
ok("MINQUE", v$variances, x.minq, 1e-9)
v <- varcomp(y, cbind(a, b), cbind(1, xc), method = "MINQUE", tol = 0)
ok("MINQUE with X", v$variances, c(1.241962250429537, 0.7566467265271828, 0.06797681032240356), 1e-9)
# bad input
varcomp(y, a[1:5])
varcomp(y, a - 1)
varcomp(y, a, method = "REML")
cat("after\n")
