#!/usr/bin/python3
"""Reference values for small_shape_extremes.S and tukey_vectors.S, from
mpmath (betainc in 50 to 400 digits, the densities' closed forms, and the t
quantile by bisection of the beta integral).

    /usr/bin/python3 tests/S/distributions/small_shape_extremes_oracle.py
"""
import mpmath as mp

mp.mp.dps = 50
M = mp.mpf


def lower(x, a, b, dps=60):
    with mp.workdps(dps):
        return +mp.betainc(a, b, 0, M(x), regularized=True)


def upper(x, a, b, dps=60):
    with mp.workdps(dps):  # 1 - x exactly: dps beyond -log10(x)
        return +mp.betainc(b, a, 0, 1 - M(x), regularized=True)


def t_upper_quantile(P, n):
    """t with P(T <= t) = P, by bisection on log t."""
    n = M(n)
    f = lambda t: mp.betainc(n / 2, M(1) / 2, 0, n / (n + t * t), regularized=True) / 2 - (1 - M(P))
    lo, hi = M('1e-8'), M('1e8')
    for _ in range(200):
        mid = mp.sqrt(lo * hi)
        if f(mid) > 0:
            lo = mid
        else:
            hi = mid
    return mp.sqrt(lo * hi)


def show(label, v, digits=17):
    print(f"{label:44s} {mp.nstr(v, digits)}")


show("pbeta(1 - 2^-40, 1.5, 1e-10)", lower(1 - 2.0**-40, 1.5, 1e-10))
show("pbeta(1 - 2^-40, 10, 1e-10)", lower(1 - 2.0**-40, 10, 1e-10))
show("log pbeta(1 - 2^-40, 1.5, 1e-10)", mp.log(lower(1 - 2.0**-40, 1.5, 1e-10)))
show("pbeta(1 - 2^-53, 1000, 1e-300)", lower(1 - 2.0**-53, 1000, 1e-300))
show("pbeta(1 - 2^-53, 1000, 1e-20)", lower(1 - 2.0**-53, 1000, 1e-20, 80))
show("pbeta(1 - 1e-7, 10, 2e-6)", lower(1 - 1e-7, 10, 2e-6))
show("pbeta(1e-300, 1e-300, 2.5, lower.tail = F)", upper(1e-300, 1e-300, 2.5, 400))
show("pbeta(0.5, 1e-300, 1e-200, lower.tail = F)", upper(0.5, 1e-300, 1e-200, 400))
with mp.workdps(400):
    show("pbeta(0.99999, 1e-300, 2e-6, log.p = T)", mp.log(lower(0.99999, 1e-300, 2e-6, 400)))
m, n = M(1e10), M(1e-10)
show("pf(1e5, 1e10, 1e-10)", mp.betainc(m / 2, n / 2, 0, m * 1e5 / (m * 1e5 + n), regularized=True))
for m in (M(1e-10), M(0.5)):
    n, x = M(1e10), M(1e-300)
    show(f"pf(1e-300, {mp.nstr(m, 3)}, 1e10)", mp.betainc(m / 2, n / 2, 0, m * x / (m * x + n), regularized=True))
m, n, x = M(1e10), M(1e-300), M(2)
show("df(2, 1e10, 1e-300, log = T)", (m / 2) * mp.log(m / n) + (m / 2 - 1) * mp.log(x)
     - ((m + n) / 2) * mp.log1p(m * x / n) - mp.log(mp.beta(m / 2, n / 2)))
for x, m, n in [(1, 1e8, 1e8), (1.05, 1e6, 1e6), (1, 1e6, 1e8)]:
    X, Mm, N = M(x), M(m), M(n)
    show(f"df({x}, {m:g}, {n:g}, log = T)", (Mm / 2) * mp.log(Mm / N) + (Mm / 2 - 1) * mp.log(X)
         - ((Mm + N) / 2) * mp.log1p(Mm * X / N) - mp.log(mp.beta(Mm / 2, N / 2)))
a, b, x = M(5e19), M(5e9), M(0.5)
with mp.workdps(80):  # the tail's leading term x^a y^b / (B(a, b) (a - (a + b) x))
    show("pbeta(0.5, 5e19, 5e9, log.p = T)", a * mp.log(x) + b * mp.log(1 - x) - mp.log(mp.beta(a, b))
         - mp.log(a - (a + b) * x), 20)
k, s, x = M(3.5), M(2), M(1e-100)
show("dweibull(1e-100, 3.5, 2)", k / s * (x / s) ** (k - 1) * mp.exp(-(x / s) ** k))
x, s = M(1e-300), M(1e300)
show("dweibull(1e-300, 2, 1e300, log = T)", mp.log(2 / s) + mp.log(x / s) - (x / s) ** 2)
for p, df in [(0.05, 10), (0.5, 10), (0.95, 10), (0.999, 10), (0.5, 1), (0.95, 1000)]:
    show(f"qtukey({p}, 2, {df})", mp.sqrt(2) * t_upper_quantile((1 + M(p)) / 2, df))
