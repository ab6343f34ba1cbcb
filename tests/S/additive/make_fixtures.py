# Fixture maker for the additive transcripts (SciPy as a black-box oracle).
# Run with Debian's /usr/bin/python3; its output is pasted into the .S files.
import numpy as np
from scipy.interpolate import BSpline, make_smoothing_spline
rng = np.random.default_rng(380)
def f(v): return "c(" + ", ".join(repr(float(a)) for a in np.ravel(v)) + ")"
print("## bases")
for k in (3, 4):
    inner = np.sort(rng.uniform(0, 10, 4))
    t = np.concatenate([[0.0] * k, inner, [10.0] * k])
    n = len(t) - k
    x = np.sort(rng.uniform(0, 10, 7)); x[0] = inner[1]; x = np.sort(np.append(x, 10.0))
    c = rng.normal(size=n)
    B = np.zeros((len(x), n)); D = np.zeros((len(x), n))
    for j in range(n):
        e = np.zeros(n); e[j] = 1
        s = BSpline(t, e, k - 1, extrapolate=True)
        B[:, j] = s(x); D[:, j] = s(x, nu=1)
    # right end: SciPy's half-open interval gives 0 there; the limit from the left
    for j in range(n):
        e = np.zeros(n); e[j] = 1
        s = BSpline(t, e, k - 1)
        B[-1, j] = s(10.0 - 1e-300 if False else np.nextafter(10.0, 0)); D[-1, j] = s(np.nextafter(10.0, 0), nu=1)
    sp = BSpline(t, c, k - 1)
    print("k", k, "t <-", f(t)); print("x <-", f(x)); print("cf <-", f(c))
    print("B <-", f(B.T.ravel()), "# column-major"); print("D <-", f(D.T.ravel()))
    print("v <-", f(sp(x[:-1])), "dv <-", f(sp(x[:-1], nu=1)))
print("## smoothing spline")
n = 30
x = np.sort(rng.uniform(0, 1, n)); x[0] = 0; x[-1] = 1
y = np.sin(2 * np.pi * x) + rng.normal(scale=0.3, size=n)
w = rng.uniform(0.5, 2, n)
lam = 1e-4
sp = make_smoothing_spline(x, y, w=w, lam=lam)
print("x <-", f(x)); print("y <-", f(y)); print("w <-", f(w)); print("lam <-", lam)
print("fit <-", f(sp(x)))
sp0 = make_smoothing_spline(x, y, w=w, lam=lam * 0.996)

print("tol <-", np.max(np.abs(sp(x) - sp0(x))))
