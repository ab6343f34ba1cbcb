# Independent values for exact.S: SciPy as a black box, a brute-force
# enumeration of two-sample arrangements, and the limiting Kolmogorov
# series with the seven-digit constants evaluated directly.
import itertools, math
from scipy import stats

print("kstwo", [stats.kstwo.cdf(d, 5) for d in (0.2, 0.5)])
print("ksone", stats.ksone.sf(0.5, 5))
print("kstwobign", [stats.kstwobign.sf(x) for x in (0.5, 1, 1.5)])
cnt = tot = 0
for comb in itertools.combinations(range(8), 4):
    s, a, b, D = set(comb), 0, 0, 0
    for i in range(8):
        a, b = (a + 1, b) if i in s else (a, b + 1)
        D = max(D, abs(a / 4 - b / 4))
    tot += 1
    cnt += D <= 0.5 + 1e-12
print("ks2 exact", cnt / tot)

def smirnov(x):
    a1, S = math.exp(-1.233701 / x**2), 0.0
    for i in range(1, 1000):
        a = math.exp(-1.233701 * (2 * i - 1)**2 / x**2)
        if a < 1e-5 * a1:
            break
        S += a
    return 1 - (2.506628 / x) * S
print("series", [smirnov(x) for x in (0.5, 1, 1.5)])
r = stats.shapiro([1, 2, 4])
print("shapiro", r.statistic, 1.909859 * (math.asin(math.sqrt(r.statistic)) - 1.047198))
print("qtukey", [stats.studentized_range.ppf(p, k, df) for p, k, df in ((0.95, 3, 10), (0.99, 5, 20), (0.9, 2, 5))])
