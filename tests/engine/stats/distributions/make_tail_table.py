#!/usr/bin/python3
# Writes tail_table.txt: small tail probabilities of every family with
# lower-tail distribution functions, from mpmath (a black box) at 40 digits.
# Each line: "<family> <lower 1|0> <x> <a> <b> <value>", the family's
# standard form as the engine's scalar functions take it.  The points sit
# where the tail is small, some far out, so that a value got as one minus
# a number near one shows as a loss of relative accuracy.
#   /usr/bin/python3 make_tail_table.py > tail_table.txt
import mpmath as mp
mp.mp.dps = 40
rows = []
def add(fam, lower, x, a, b, v):
    if v < mp.mpf("1e-300"):  # below the normal doubles: not a test of relative accuracy
        return
    rows.append("%s %d %.17g %.17g %.17g %s" % (fam, lower, x, a, b, mp.nstr(v, 20, min_fixed=1, max_fixed=0)))
def F(x):  # the double the engine reads, exactly
    return mp.mpf(float(x))
def gl(a, x):  # regularised lower incomplete gamma; the series for x below a
    if x < a:
        return mp.exp(a * mp.log(x) - x - mp.loggamma(a + 1)) * mp.hyp1f1(1, a + 1, x, maxterms=10**7)
    return 1 - gu(a, x)
def gu(a, x):
    if x < a:
        return 1 - gl(a, x)
    return mp.gammainc(a, x, mp.inf, regularized=True)

# Student t: P(T <= q) = I_{df/(df+q^2)}(df/2, 1/2) / 2 for q < 0.
def pt(q, df):
    q, df = F(q), F(df)
    return mp.betainc(df / 2, mp.mpf(1) / 2, 0, df / (df + q * q), regularized=True) / 2
for q, df in [(-10, 47), (-15, 47), (-30, 30), (-1e10, 0.1), (-10, 10001), (-5, 3), (-40, 1), (-1e3, 2.5),
              (-8, 5e4), (-9, 2e5), (-7, 1e7), (-2, 1e12), (-0.5, 3), (-1e150, 1)]:
    add("t", 1, q, df, 0, pt(q, df))
# Poisson: P(X <= k) = Q(k + 1, lambda).
for k, lam in [(0, 100), (0, 800), (3, 200), (50, 400), (10, 1e4), (0, 1e-3), (2, 30)]:
    add("pois", 1, k, lam, 0, gu(F(k) + 1, F(lam)))
# Gamma: both tails.
for x, a in [(1e5 * 0.9, 1e5), (1e6 - 6000, 1e6), (1e7 - 2e4, 1e7), (1e-3, 5), (1e-30, 0.5), (30, 0.3)]:
    add("gamma", 1, x, a, 0, gl(F(a), F(x)))
for x, a in [(1e6 + 6000, 1e6), (1e7 + 2e4, 1e7), (80, 5), (30, 0.3), (7.15, 0.01), (700, 2)]:
    add("gamma", 0, x, a, 0, gu(F(a), F(x)))
# Chi-square (lower tail only).
for x, df in [(1e-10, 3), (100, 300), (1.5e5, 2e5)]:
    add("chisq", 1, x, df, 0, gl(F(df) / 2, F(x) / 2))
# Normal: both tails (standard form).
for z in [-5, -20, -38, -1e3 / 30]:
    add("norm", 1, z, 0, 1, mp.ncdf(F(z)))
    add("norm", 0, -z, 0, 1, mp.ncdf(F(z)))
# Beta: both tails.
for x, a, b in [(1e-10, 2, 3), (0.01, 50, 60), (0.2, 300, 200)]:
    add("beta", 1, x, a, b, mp.betainc(F(a), F(b), 0, F(x), regularized=True))
for x, a, b in [(0.99, 50, 60), (0.8, 200, 300), (1 - 1e-8, 2, 3)]:
    add("beta", 0, x, a, b, mp.betainc(F(b), F(a), 0, 1 - F(x), regularized=True))
# F: lower tail P(F <= q) = I_{mq/(mq+n)}(m/2, n/2).
for q, m, n in [(1e-6, 4, 7), (0.05, 30, 40), (0.2, 100, 100)]:
    q, m, n = F(q), F(m), F(n)
    add("f", 1, q, m, n, mp.betainc(m / 2, n / 2, 0, m * q / (m * q + n), regularized=True))
# Binomial and negative binomial lower tails.
for k, n, p in [(0, 1000, 0.3), (5, 200, 0.4), (100, 1000, 0.2)]:
    v = mp.fsum(mp.binomial(F(n), j) * F(p) ** j * (1 - F(p)) ** (F(n) - j) for j in range(int(k) + 1))
    add("binom", 1, k, n, p, v)
for k, size, p in [(0, 50, 0.1), (3, 20, 0.05)]:
    add("nbinom", 1, k, size, p, mp.betainc(F(size), F(k) + 1, 0, F(p), regularized=True))
# Geometric, exponential, Weibull, Cauchy, logistic, log-normal lower tails.
for k, p in [(0, 1e-12), (3, 1e-9)]:
    add("geom", 1, k, p, 0, -mp.expm1((F(k) + 1) * mp.log1p(-F(p))))
for y in [1e-12, 1e-300]:
    add("exp", 1, y, 0, 0, -mp.expm1(-F(y)))
for y, s in [(1e-5, 2), (1e-3, 0.5)]:
    add("weibull", 1, y, s, 0, -mp.expm1(-F(y) ** F(s)))
for z in [-1e10, -1e300, -3]:
    add("cauchy", 1, z, 0, 0, mp.atan(1 / -F(z)) / mp.pi)
for z in [-40, -700]:
    add("logis", 1, z, 0, 0, 1 / (1 + mp.exp(-F(z))))
for x, ml, sl in [(1e-10, 0, 1), (1e-5, 2, 0.5)]:
    add("lnorm", 1, x, ml, sl, mp.ncdf((mp.log(F(x)) - F(ml)) / F(sl)))
print("\n".join(rows))
