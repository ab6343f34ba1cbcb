#!/usr/bin/python3
# Writes qtukey_table.txt: quantiles of the studentised range, "qtukey p r nu q"
# (nu 0 for infinitely many degrees of freedom), from three sources:
#  - SciPy's studentized_range.ppf (a black box) where its integration holds;
#  - for two means the closed form: the range of two is sqrt 2 |t_nu|, so
#    q = sqrt(2) qt((1 + p)/2, nu) (qnorm for infinite nu), good in any tail;
#  - one degree of freedom, far upper tail: P(range/s > q) = P(s < R/q)
#    = sqrt(2/pi) E[R] / q to O(q^-3), E[R] = int 1 - Phi^r - (1 - Phi)^r.
#   /usr/bin/python3 make_qtukey_table.py > qtukey_table.txt
import math
from scipy import stats as st, integrate, special

def row(p, r, nu, q):
    print("qtukey", repr(float(p)), r, repr(float(nu)), repr(float(q)))

for p, r, nu in [(0.95, 3, 10), (0.99, 5, 20), (0.9, 2, 5), (0.5, 10, 30), (0.999, 3, 2),
                 (1e-8, 3, 10), (1e-8, 100, 1), (0.5, 100, 1), (0.05, 100, 3), (1e-6, 20, 60),
                 (0.999, 50, 1000), (1e-8, 100, 0), (1 - 1e-8, 100, 0), (0.01, 7, 0),
                 (1 - 1e-8, 2, 1e9)]:
    row(p, r, nu, st.studentized_range.ppf(p, r, nu if nu else math.inf))
for p, nu in [(0.995, 1), (1 - 1e-8, 1), (1e-8, 1), (1e-8, 4), (1 - 1e-8, 7), (0.3, 0),
              (1 - 1e-8, 0), (1e-8, 1e9)]:
    x = (1 + p) / 2
    row(p, 2, nu, math.sqrt(2) * (st.norm.ppf(x) if nu == 0 else st.t.ppf(x, nu)))
for r in (10, 100):
    mean = integrate.quad(lambda x: 1 - special.ndtr(x) ** r - special.ndtr(-x) ** r,
                          -12, 12, epsabs=0, epsrel=1e-13, limit=200)[0]
    row(1 - 1e-8, r, 1, math.sqrt(2 / math.pi) * mean / 1e-8)
# Huge numbers of means, infinitely many degrees of freedom: the upper tail
# P(range > w) = r int phi(z) (Phi(z)^(r-1) - (Phi(z) - Phi(z - w))^(r-1)) dz
# integrated by mpmath in 40 digits, each power taken as exp of (r - 1) times
# the log1p of the small tails it leaves out (Phi(z) is 1 - 1e-300 where the
# largest of 1e300 normals lies, near sqrt(2 log r)), and solved for 0.05.
import sys
import mpmath as mp
mp.mp.dps = 40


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


for r, guess in [(2**31 - 1, 12.9), (2**53, 16.9), (1e20, 19.0), (1e300, 74.2)]:
    rr = mp.mpf(r)
    row(0.95, r, 0, float(mp.findroot(lambda w: range_upper(w, rr) - mp.mpf("0.05"), mp.mpf(guess))))

# With --finite, after the table: the upper tails at the quantiles of
# tests/S/distributions/tukey_many_means.S with 10 degrees of freedom,
# P(range / s > q) = int f(s) P(range > q s) ds, f the density of
# s = chi_10 / sqrt(10); both come out 0.05 to ten digits (some minutes).
if "--finite" in sys.argv:
    mp.mp.dps = 25

    def chi_s(s, nu):
        nu = mp.mpf(nu)
        return 2 * (nu / 2) ** (nu / 2) / mp.gamma(nu / 2) * s ** (nu - 1) * mp.exp(-nu * s * s / 2)

    for r, q in [(2**31 - 1, 19.808752215), (2**53, 26.383640804)]:
        rr = mp.mpf(r)
        p = mp.quad(lambda s: chi_s(s, 10) * range_upper(q * s, rr), [0, 0.3, 0.5, 0.7, 0.9, 1.1, 1.5, 2.5])
        print("#", r, q, mp.nstr(p, 12))
