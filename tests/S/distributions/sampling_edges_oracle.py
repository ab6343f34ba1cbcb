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
