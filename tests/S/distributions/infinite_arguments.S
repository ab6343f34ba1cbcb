# Densities at an infinite point or with an infinite parameter are the
# limits: 0 (log -Inf), never Inf - Inf; quantiles of an infinite shape
# are infinite.
dgamma(Inf, c(0.5, 2, 1e13))
dchisq(Inf, 3)
dchisq(3, Inf)
dchisq(3, Inf, log = T)
df(Inf, 2, 3)
dpois(Inf, 2)
dpois(3, Inf)
dpois(Inf, 2, log = T)
dnbinom(Inf, 3, 0.5)
dexp(2, Inf)
dexp(2, Inf, log = T)
qgamma(0.5, Inf)
qchisq(0.3, Inf)
# a large shape near its mode, against the gamma density at 40 digits
# (mpmath): 3.9894228039810816e-06, 1.0388445235283915e-16
abs(dgamma(1e10, 1e10) / 3.9894228039810816e-06 - 1) < 1e-12
abs(dgamma(1500, 1200.5) / 1.0388445235283915e-16 - 1) < 1e-12
