#!/usr/bin/python3
# Writes qtukey_table.txt: quantiles of the studentised range, "qtukey p r nu q"
# (nu 0 for infinitely many degrees of freedom), each the root in q of
# P(range/s <= q) = p with the probability computed by mpmath at 40 digits
# (plain double integral over the chi density of s and the normal z, tanh-sinh
# quadrature; the upper tail as 1 - P at that precision), the search started
# from SciPy's studentized_range.ppf.
#   /usr/bin/python3 make_qtukey_table.py > qtukey_table.txt
import math
from multiprocessing import Pool
import mpmath as mp
from scipy import stats as st

CASES = [  # p, r, nu (0: infinite)
    (0.95, 3, 10), (0.99, 5, 20), (0.9, 2, 5), (0.5, 10, 30),
    (0.995, 2, 1), (0.999, 3, 2), (1e-8, 3, 10), (1e-8, 2, 1),
    (1 - 1e-8, 2, 1), (1e-8, 100, 1), (1 - 1e-8, 100, 1), (0.05, 100, 3),
    (1 - 1e-8, 10, 5), (1e-6, 20, 60), (0.999, 50, 1000), (1 - 1e-8, 100, 0),
    (1e-8, 100, 0), (0.5, 2, 0), (1e-8, 2, 1e9), (1 - 1e-8, 4, 1e6),
]

def W(w, r):
    """P(range of r normals <= w), 40 digits."""
    phi = lambda z: mp.npdf(z)
    f = lambda z: phi(z) * (mp.ncdf(z) - mp.ncdf(z - w)) ** (r - 1)
    pts = sorted(set([-mp.inf, -4, 0, w / 2, w, 4, w + 4, mp.inf]))
    return r * mp.quad(f, pts)

def P(q, r, nu):
    if nu == 0:
        return W(q, r)
    nu = mp.mpf(nu)
    lc = (nu / 2) * mp.log(nu / 2) + mp.log(2) - mp.loggamma(nu / 2)
    dens = lambda s: mp.exp(lc + (nu - 1) * mp.log(s) - nu * s * s / 2)
    sd = 1 / mp.sqrt(2 * nu)
    pts = set([0, mp.inf, 1, 1 / q, 10 / q, 100 / q, mp.sqrt((nu + r) / nu)])
    for k in (-8, -4, -2, 2, 4, 8, 16):
        if 1 + k * sd > 0: pts.add(1 + k * sd)
    return mp.quad(lambda s: dens(s) * W(q * s, r), sorted(pts))

def quantile(case):
    p, r, nu = case
    mp.mp.dps = 40
    upper = p > 0.5
    tgt = mp.log(1 - mp.mpf(p)) if upper else mp.log(mp.mpf(p))
    def F(x):
        pr = P(mp.exp(x), r, nu)
        return mp.log(1 - pr if upper else pr) - tgt
    q0 = float(st.studentized_range.ppf(p, r, nu if nu else math.inf))
    x = mp.findroot(F, (mp.log(q0), mp.log(q0 * 1.01)), solver='secant', tol=1e-24, maxsteps=40)
    return p, r, nu, float(mp.exp(x))

if __name__ == "__main__":
    with Pool(4) as pool:
        for p, r, nu, q in pool.map(quantile, CASES):
            print("qtukey", repr(float(p)), r, repr(float(nu)), repr(q))
