# Fixture maker for supsmu_edges.S: fixed-span running-lines smooths by
# brute force in NumPy (each window's weighted least-squares line solved
# afresh, as in make_supsmu.py).  Points of weight 0 are left out of the
# fit and read off the fit by linear interpolation (np.interp, constant
# beyond the ends).  Run with /usr/bin/python3; output pasted into
# supsmu_edges.S.
import numpy as np
rng = np.random.default_rng(1402)
def f(v): return "c(" + ", ".join(repr(float(a)) for a in np.ravel(v)) + ")"
def brute(x, y, w, span):
    n = len(x)
    ibw = max(2, int(0.5 * span * n + 0.5))
    ibw = min(ibw, (n - 1) // 2)
    out = np.zeros(n)
    for j in range(n):
        lo = min(max(j - ibw, 0), n - 2 * ibw - 1)
        idx = list(range(lo, lo + 2 * ibw + 1)); xs = x[idx]
        ww = w[idx]; yy = y[idx]
        xm = np.sum(ww * xs) / np.sum(ww); ym = np.sum(ww * yy) / np.sum(ww)
        var = np.sum(ww * (xs - xm) ** 2)
        b = np.sum(ww * (xs - xm) * (yy - ym)) / var
        out[j] = ym + b * (x[j] - xm)
    return out
n = 30
x = np.sort(np.round(rng.uniform(0, 3, n), 3))
y = np.cos(2 * x) + rng.normal(scale=0.1, size=n)
w = rng.uniform(0.5, 2, n)
w[:6] = 0; w[14] = 0; w[29] = 0
print("x <-", f(x)); print("y <-", f(y)); print("w <-", f(w))
use = w > 0
fit = brute(x[use], y[use], w[use], 0.3)
s = np.interp(x, x[use], fit)
print("s.zero <-", f(s))
print("s.plain <-", f(brute(x, y, np.ones(n), 0.3)))
