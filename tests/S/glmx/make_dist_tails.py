#!/usr/bin/python3
"""Writes dist_tails.S: quantiles of the adaptive GLM families far in their
tails, against mpmath at 50 digits.

    /usr/bin/python3 tests/S/glmx/make_dist_tails.py

Exponential (rate a), Weibull (log-scale a, shape b), Rayleigh (S =
exp(-a x^2 / 2)), smallest extreme value (location a, scale b) and the
log-exponential, log-Rayleigh and log-smallest-extreme families are closed
forms in log(1 - p); the inverse Gaussian (mean a, shape b) quantile is the
root of its distribution function Phi(r (x/a - 1)) + exp(2b/a) Phi(-r (x/a + 1)),
r = sqrt(b/x), found by mpmath in both tails.
"""
import os
import mpmath as mp

mp.mp.dps = 50
P = ["1e-300", "1e-100", "1e-15", "1e-8", "0.25"]


def L(p):
    return mp.log1p(-mp.mpf(float(p)))


closed = [
    (4, 1.0, 0.0, lambda p, a, b: -L(p) / a),
    (4, 1e-200, 0.0, lambda p, a, b: -L(p) / a),
    (17, 0.0, 1.0, lambda p, a, b: mp.exp(a + mp.log(-L(p)) / b)),
    (17, 2.0, 0.5, lambda p, a, b: mp.exp(a + mp.log(-L(p)) / b)),
    (15, 1.0, 0.0, lambda p, a, b: mp.sqrt(-2 * L(p) / a)),
    (11, 0.0, 1.0, lambda p, a, b: a + b * mp.log(-L(p))),
    (11, 5.0, 0.01, lambda p, a, b: a + b * mp.log(-L(p))),
    (12, 0.5, 1.2, lambda p, a, b: mp.exp(a + b * mp.log(-L(p)))),
    (16, 2.0, 0.0, lambda p, a, b: mp.exp(mp.sqrt(-2 * L(p) / a))),
]


def ig_cdf(x, a, b):
    r = mp.sqrt(b / x)
    return mp.ncdf(r * (x / a - 1)) + mp.exp(2 * b / a) * mp.ncdf(-r * (x / a + 1))


def ig_q(p, a, b):
    p = mp.mpf(float(p))  # the double S passes
    if p < 0.5:
        f = lambda lx: mp.log(ig_cdf(mp.exp(lx), a, b)) - mp.log(p)
    else:
        f = lambda lx: mp.log(1 - p) - mp.log(1 - ig_cdf(mp.exp(lx), a, b))
    lo, hi = mp.mpf(-100), mp.mpf(20)
    for _ in range(200):
        mid = (lo + hi) / 2
        if f(mid) < 0:
            lo = mid
        else:
            hi = mid
    return mp.exp((lo + hi) / 2)


def num(v):
    return repr(float(v))


lines = [
    'z <- dyn.load("../../glmx/libGLMX.so")',
    '# Written by make_dist_tails.py: quantiles far in the tails against mpmath.',
    '# The closed forms take log(1 - p) as log1p(-p): for p below the double',
    '# spacing near 1 the quantile was 0 or -Inf (1 - p is 1), and at 1e-15',
    '# 8e-4 off; the inverse Gaussian bisection compared 1 - S with p (at',
    '# 1e-300 eighteen times too large, at 1 - 1e-15 2e-3 off).',
    'd <- function(f, fn, x, a, b) .C("glmxDistStats", as.integer(f), as.integer(fn), length(x),',
    '  x = as.double(x), as.double(a), as.double(b), double(1), NAOK = T)$x',
    '# (a quantile that underflows to 0 is compared absolutely)',
    'rel <- function(got, want) {',
    '  w <- abs(want)',
    '  w[w == 0] <- 1',
    '  max(abs(got - want) / w)',
    '}',
    'p <- c(%s)' % ", ".join(P),
]
for f, a, b, q in closed:
    want = [q(p, mp.mpf(a), mp.mpf(b)) for p in P]
    lines.append('rel(d(%d, 3, p, %s, %s), c(%s)) < 1e-13' % (f, num(a), num(b), ", ".join(num(w) for w in want)))
PI = P + ["0.75", "0.99999999", "0.999999999999999"]
lines.append('pi <- c(%s)' % ", ".join(PI))
# The inverse Gaussian to the accuracy of its survival function (about
# 2e-12 relative far in the upper tail at a small shape).
lines.append('# The inverse Gaussian: to the accuracy of its survival function.')
for a, b in [(1.0, 1.0), (1.0, 0.001), (1000.0, 1000.0)]:
    want = [ig_q(p, mp.mpf(a), mp.mpf(b)) for p in PI]
    lines.append('rel(d(10, 3, pi, %s, %s), c(%s)) < 1e-11' % (num(a), num(b), ", ".join(num(w) for w in want)))
lines += [
    '# A missing point or probability gives NA for every family and function',
    '# (the exponential quantile of NA was 33.74, its hazard the rate, the',
    '# inverse Gaussian quantile of NA 1).',
    'm <- logical(0)',
    'for (f in c(0:17, 19)[-19]) for (fn in 0:3) {',
    '  a <- if (f == 0) 0.3 else 1',
    '  b <- if (f == 0) 10 else 1',
    '  m <- c(m, is.na(d(f, fn, NA, a, b)))',
    '}',
    'all(m)',
    'd(4, 3, c(0.5, NA, 0.5), 1, 0)',
]
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "dist_tails.S"), "w") as out:
    out.write("\n".join(lines) + "\n")
