# Quantiles and densities at the far ends keep their relative accuracy
# (reference values from mpmath at 50 digits: closed forms where there are
# any, else roots of the regularised incomplete beta integral).
rel <- function(x, y) max(abs(x / y - 1))
# -log(1 - p) for tiny p: 1 - p keeps only p's leading digits
rel(qexp(c(1e-300, 1e-10), 3), c(3.3333333333333333333e-301, 3.3333333335000001215e-11)) < 1e-14
rel(qweibull(c(1e-300, 1e-10), c(100, 3.5), 2), c(0.002, 0.0027789909887859751745)) < 1e-14
qgeom(0.5, 1e-10) == 6931471805
# small lower tails of the beta, F and t quantiles
rel(qbeta(1e-10, 0.5, 0.5), 2.4674011002723398345e-20) < 1e-12
rel(qbeta(1e-10, 2, 3), 4.0824940158083329196e-6) < 1e-12
rel(qf(1e-10, 1, 1), 2.4674011002723398345e-20) < 1e-12
rel(qf(1e-10, 0.5, 3), 3.5013466690598862e-40) < 1e-12
rel(qt(1e-10, 1), -3183098861.8379065993) < 1e-12
rel(qt(1e-300, c(3, 10)), c(-1.0331108360446529e+100, -2.5645257189481978e+30)) < 1e-12
# tiny shapes: the mass crowds against 0 and these quantiles lie below
# the smallest double
qbeta(c(0.05, 0.5), c(1e-3, 1e-10), c(1e-3, 5))
# densities at large degrees of freedom
rel(dt(c(1.5, 0.5), c(1e10, 3000)), c(0.12951759566447512891, 0.35202315530781475255)) < 1e-12
rel(df(c(1.5, 0.8), c(3, 1e8), c(1e10, 7)), c(0.26759315072807922806, 0.82931330911282423967)) < 1e-12
# the infinite degree of freedom is the normal
rel(dt(0, Inf), 0.39894228040143267794) < 1e-15
rel(dt(1, Inf, log = T), -1.4189385332046727418) < 1e-15
# a count far above a tiny mean
dpois(c(1e10, 2000), 1e-300)
# one degree of freedom: the Cauchy quantile -1/tan(pi p) where the beta
# inverse underflows
rel(qt(c(1e-300, 1e-200), 1), c(-3.1830988618379067e+299, -3.1830988618379067e+199)) < 1e-14
# a small upper tail: the reflected law's lower tail (mpmath root)
rel(qbeta(0.9999999999, 1e-10, 5), 0.056990477491855651) < 1e-12
# the Cauchy quantile -1/tan(pi p), not tan(pi (p - 1/2)) of a rounded
# difference; the t tail beyond the normal doubles' reach of df/q^2
rel(qcauchy(c(1e-300, 1e-10)), c(-3.1830988618379066e+299, -3183098861.8379066)) < 1e-14
rel(qcauchy(1e-20, 2, 3), -9.5492965855137207e+19) < 1e-14
rel(pt(c(-3.1830988618379067e+299, -1e200), c(1, 1.5)), c(1e-300, 3.7708524320162465e-301)) < 1e-13
