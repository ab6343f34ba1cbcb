#!/usr/bin/python3
# Reference quantiles for gamma_quantiles.S from mpmath (a black box):
# the root in x of log P(a, x) = log p, P the regularised lower incomplete
# gamma integral, or of log Q(a, x) = log(1 - p) for p above 1/2.
import mpmath as mp
mp.mp.dps = 50

def logP(a, x):
    # P(a, x) = x^a e^-x / Gamma(a + 1) 1F1(1; a + 1; x)
    return a * mp.log(x) - x - mp.loggamma(a + 1) + mp.log(mp.hyp1f1(1, a + 1, x, maxterms=10**7))

def q(p, a):
    a, p = mp.mpf(a), mp.mpf(p)
    if p > 0.5:
        f = lambda lx: mp.log(1 - p) - mp.log(mp.gammainc(a, mp.exp(lx), mp.inf, regularized=True))
    else:
        f = lambda lx: logP(a, mp.exp(lx)) - mp.log(p)
    lo, hi = mp.mpf(-800), mp.log(a) + 50   # bisection: f rises with x
    for _ in range(300):
        mid = (lo + hi) / 2
        if f(mid) < 0: lo = mid
        else: hi = mid
    return mp.exp((lo + hi) / 2)

for p, a in [("1e-20", 1e5), ("9.9e-11", 1e5), ("1.1e-10", 1e5), ("0.99", 5),
             ("1e-20", 0.5), ("0.5", 40), ("1e-10", 3), ("0.999999", 0.01), ("1e-100", 1e4)]:
    print(p, a, mp.nstr(q(mp.mpf(float(p)), a), 20))  # p as the double the engine reads
print("qchisq 1e-20 2e5", mp.nstr(2 * q(mp.mpf(1e-20), 1e5), 20))
