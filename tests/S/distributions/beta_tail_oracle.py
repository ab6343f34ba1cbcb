#!/usr/bin/python3
# Reference values for large_shape_beta_tails.S: the regularised incomplete
# beta function by the classical continued fraction
#   I_x(a, b) = x^a y^b / (a B(a, b)) / (1 + d1/(1 + d2/(1 + ...))),
#   d_(2m+1) = -(a + m)(a + b + m) x / ((a + 2m)(a + 2m + 1)),
#   d_(2m)   = m (b - m) x / ((a + 2m - 1)(a + 2m)),
# in mpmath at 60 digits by the modified Lentz method, on the side where it
# converges (x < (a + 1)/(a + b + 2)), the other tail by the reflection
# I_x(a, b) = 1 - I_(1-x)(b, a).  Usage: beta_tail_oracle.py x a b ... (in
# threes); prints the lower and upper tails and their logs.
import sys
import mpmath as mp

mp.mp.dps = 60


def fraction_tail(x, a, b):
    tiny, eps = mp.mpf(10) ** -300, mp.mpf(10) ** -52
    f, C, D, m = mp.mpf(1), mp.mpf(1), mp.mpf(0), 0
    while True:
        for d in (-(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1)),
                  (m + 1) * (b - m - 1) * x / ((a + 2 * m + 1) * (a + 2 * m + 2))):
            D = 1 + d * D
            D = 1 / (D if D != 0 else tiny)
            C = 1 + d / C
            C = C if C != 0 else tiny
            f *= C * D
        m += 1
        if abs(C * D - 1) < eps:
            break
    log_kernel = (a * mp.log(x) + b * mp.log1p(-x) - mp.log(a)
                  - (mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)))
    return mp.exp(log_kernel) / f


def tails(x, a, b):
    x, a, b = mp.mpf(x), mp.mpf(a), mp.mpf(b)
    if x < (a + 1) / (a + b + 2):
        lower = fraction_tail(x, a, b)
        return lower, 1 - lower, mp.log(lower), mp.log1p(-lower)
    upper = fraction_tail(1 - x, b, a)
    return 1 - upper, upper, mp.log1p(-upper), mp.log(upper)


args = [float(v) for v in sys.argv[1:]]
for i in range(0, len(args) - 2, 3):
    print(*args[i:i + 3], *(mp.nstr(v, 20) for v in tails(*args[i:i + 3])))
