#!/usr/bin/python3
# The upper tails at the quantiles of tukey_many_means.S with 10 degrees of
# freedom, by mpmath: P(range / s > q) = int f(s) P(range > q s) ds, f the
# density of s = chi_10 / sqrt(10), P(range > w) of r standard normals as in
# tests/engine/stats/distributions/make_qtukey_table.py (each power of Phi
# taken as exp of r - 1 times the log1p of the tails it leaves out).  Both
# print 0.05 to twelve digits (some minutes each).
#   /usr/bin/python3 tukey_many_means_oracle.py
import mpmath as mp

mp.mp.dps = 25


def range_upper(w, r):
    m = r - 1

    def f(z):
        a = m * mp.log1p(-mp.ncdf(-z))
        if 0 < z < w:
            d = m * mp.log1p(-(mp.ncdf(-z) + mp.ncdf(z - w)))
        else:
            d = m * mp.log(mp.ncdf(z) - mp.ncdf(z - w))
        return r * mp.npdf(z) * (mp.exp(a) - mp.exp(d))
    top = mp.sqrt(2 * mp.log(r))
    pts = [-12, -5, 0, w / 2 - 1, w / 2, w / 2 + 1] + [top + k for k in (-2, -1, -0.5, 0, 0.5, 1, 2, 4, 8)]
    return mp.quad(f, sorted(set(float(x) for x in pts)))


def chi_s(s, nu):
    nu = mp.mpf(nu)
    return 2 * (nu / 2) ** (nu / 2) / mp.gamma(nu / 2) * s ** (nu - 1) * mp.exp(-nu * s * s / 2)


for r, q in [(2**31 - 1, 19.808752215), (2**53, 26.383640804)]:
    rr = mp.mpf(r)
    p = mp.quad(lambda s: chi_s(s, 10) * range_upper(q * s, rr), [0, 0.3, 0.5, 0.7, 0.9, 1.1, 1.5, 2.5])
    print(r, mp.nstr(p, 12))
