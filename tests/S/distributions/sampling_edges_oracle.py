# Independent values for sampling_edges.S: chi-square quantiles from SciPy,
# the seed arithmetic in Python integers, and the limiting Kolmogorov upper
# tail 2 sum (-1)^(k-1) exp(-2 k^2 x^2) summed by mpmath in 30 digits.
from scipy import stats
from mpmath import mp, mpf, exp, nsum, inf
mp.dps = 30
print("chi-square 0.999:", stats.chi2.ppf(0.999, 3), stats.chi2.ppf(0.999, 7))
print("1e20 mod 2^32:", 10**20 % 2**32, "mod 1024:", (10**20 % 2**32) % 1024)
def tail(x):
    x = mpf(x)
    return 2 * nsum(lambda k: (-1)**(k - 1) * exp(-2 * k * k * x * x), [1, inf])
for x in ("0.2", "0.5", "1", "2", "3", "3.5", "5", "6"):
    print(x, mp.nstr(tail(x), 17), stats.kstwobign.sf(float(x)))
# Stable laws in the S0 form, and the normal of variance 2 (index 2).
from scipy.stats import levy_stable, norm
levy_stable.parameterization = "S0"
for a, b in ((1.5, 0.5), (0.5, 1), (1, 1)):
    print("stable", a, b, [float(levy_stable.cdf(x, a, b)) for x in (-1, 0, 1)])
print("index 2", [norm.cdf(x / 2**0.5) for x in (-1, 0, 1)])
# Shapiro-Wilk in double precision: Royston's normal-score coefficients
# with the published polynomials for the two outermost, and the normal
# approximation of log(1 - W) for n of 12 and more.
import numpy as np
from math import log, exp, lgamma
def shapiro_w(x):
    x = np.sort(np.asarray(x, float)); n = len(x); n2 = n // 2
    m = norm.ppf((np.arange(1, n2 + 1) - 0.375) / (n + 0.25))
    summ2 = 2 * np.sum(m**2); u = 1 / np.sqrt(n)
    poly = lambda c, t: sum(cc * t**k for k, cc in enumerate(c))
    a1 = poly([0, 0.221157, -0.147981, -2.071190, 4.434685, -2.706056], u) - m[0] / np.sqrt(summ2)
    a2 = poly([0, 0.042981, -0.293762, -1.752461, 5.682633, -3.582633], u) - m[1] / np.sqrt(summ2)
    fac = np.sqrt((summ2 - 2 * m[0]**2 - 2 * m[1]**2) / (1 - 2 * a1**2 - 2 * a2**2))
    a = -m / fac; a[0] = a1; a[1] = a2
    full = np.zeros(n); full[:n2] = -a; full[n - n2:] = a[::-1]
    W = np.dot(full, x)**2 / np.sum((x - x.mean())**2) / np.sum(full**2)
    ln = log(n)
    mu = poly([-1.5861, -0.31082, -0.083751, 0.0038915], ln)
    s = exp(poly([-0.4803, -0.082676, 0.0030302], ln))
    return W, norm.sf((log(1 - W) - mu) / s)
print("shapiro", shapiro_w(np.arange(1, 5001)**1.5), shapiro_w(np.sqrt(np.arange(1, 1001))))
# Fisher: the probability of every table with the observed margins that is
# no more probable than the observed one (rows as printed by matrix()).
def tables(rows, cols):
    if len(rows) == 1:
        yield [list(cols)]; return
    def rowgen(i, left, cur):
        if i == len(cols) - 1:
            if left <= cols[i]: yield cur + [left]
            return
        for v in range(0, min(left, cols[i]) + 1):
            yield from rowgen(i + 1, left - v, cur + [v])
    for row in rowgen(0, rows[0], []):
        for t in tables(rows[1:], [c - v for c, v in zip(cols, row)]):
            yield [row] + t
def logp(t):
    t = np.array(t); N = t.sum()
    return (sum(lgamma(v + 1) for v in t.sum(1)) + sum(lgamma(v + 1) for v in t.sum(0))
            - lgamma(N + 1) - sum(lgamma(v + 1) for v in t.flat))
def fisher(t):
    t = np.array(t); o = logp(t)
    return sum(exp(logp(u)) for u in tables(list(t.sum(1)), list(t.sum(0))) if logp(u) <= o + 1e-7)
for t in ([[2, 4, 3], [3, 1, 2], [4, 3, 0]], [[1, 2, 3, 4], [4, 3, 2, 1]], [[0, 0, 3], [2, 2, 0], [1, 0, 4]],
          [[3, 1], [1, 3], [2, 2]]):
    print("fisher", t, fisher(t))
print("fisher 2x2", stats.fisher_exact([[100, 0], [0, 100]]).pvalue)
