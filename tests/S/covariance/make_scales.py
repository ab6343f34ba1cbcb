# Expected values of scales.S: variances, covariances and correlations of
# small columns multiplied by huge and tiny scales, computed exactly with
# fractions (the scale enters as s^2 for a covariance and cancels in a
# correlation), then rounded once to double (inf beyond the largest double).
from fractions import Fraction as F
import math

def cov(a, b):
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    return sum((x - ma) * (y - mb) for x, y in zip(a, b)) / (n - 1)

def dbl(q):
    try:
        return repr(float(q))
    except OverflowError:
        return "Inf"

u = [F(1), F(2), F(3), F(4)]
v = [F(2), F(1), F(4), F(3)]
cu, cv, cuv = cov(u, u), cov(v, v), cov(u, v)
print("cor(u, v) =", repr(float(cuv) / math.sqrt(float(cu) * float(cv))))
for s in ["1e200", "1e154", "1e-154", "1e-160", "1e-200"]:
    S = F(s)
    print(s, "var(u s) =", dbl(cu * S * S), " var(v s) =", dbl(cv * S * S), " cov =", dbl(cuv * S * S))
# the pair with a missing value: rows 1, 2 and 4 of (1, 2, NA, 4) and (2, 1, 4, 3)
a = [F(1), F(2), F(4)]
b = [F(2), F(1), F(3)]
print("pairwise cor =", repr(float(cov(a, b)) / math.sqrt(float(cov(a, a)) * float(cov(b, b)))))
for s in ["1e154", "1e-160"]:
    S = F(s)
    print(s, "pairwise cov =", dbl(cov(a, b) * S * S))
