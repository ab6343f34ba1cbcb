# Fixture maker for supsmu.S: running-lines smooths by brute force in NumPy
# (each window's weighted least-squares line solved afresh), tie runs
# averaged.  Run with /usr/bin/python3; output pasted into supsmu.S.
import numpy as np
rng = np.random.default_rng(3801)
def f(v): return "c(" + ", ".join(repr(float(a)) for a in np.ravel(v)) + ")"
def brute(x, y, w, span, periodic=False):
    n = len(x)
    ibw = max(2, int(0.5 * span * n + 0.5))
    # a window wider than the data: all of it (periodic: clamped to n points)
    if periodic: ibw = min(ibw, (n - 1) // 2)
    out = np.zeros(n)
    for j in range(n):
        if periodic:
            idx = [(j + d) % n for d in range(-ibw, ibw + 1)]
            xs = np.array([x[i] + np.floor((j + d) / n) for i, d in zip(idx, range(-ibw, ibw + 1))])
        else:
            m = min(2 * ibw + 1, n)
            lo = min(max(j - ibw, 0), n - m)
            idx = list(range(lo, lo + m)); xs = x[idx]
        ww = w[idx]; yy = y[idx]
        xm = np.sum(ww * xs) / np.sum(ww); ym = np.sum(ww * yy) / np.sum(ww)
        var = np.sum(ww * (xs - xm) ** 2)
        b = np.sum(ww * (xs - xm) * (yy - ym)) / var
        out[j] = ym + b * (x[j] - xm)
    j = 0
    while j < n:
        k = j
        while k + 1 < n and x[k + 1] <= x[k]: k += 1
        if k > j: out[j:k + 1] = np.sum(w[j:k + 1] * out[j:k + 1]) / np.sum(w[j:k + 1])
        j = k + 1
    return out
n = 40
x = np.sort(np.round(rng.uniform(0, 1, n), 2))
y = np.sin(4 * x) + rng.normal(scale=0.2, size=n)
w = rng.uniform(0.5, 2, n)
print("x <-", f(x)); print("y <-", f(y)); print("w <-", f(w))
print("s3 <-", f(brute(x, y, w, 0.3)))
print("p3 <-", f(brute(x, y, w, 0.3, True)))
x4 = np.array([0.1, 0.5, 0.7, 2.0]); y4 = np.array([1.0, 3.0, 2.0, 5.0]); w4 = np.ones(4)
print("s4 <-", f(brute(x4, y4, w4, 0.99)))
