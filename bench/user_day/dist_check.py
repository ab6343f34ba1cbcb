#!/usr/bin/python3
"""Distribution functions at their far ends, checked against SciPy/mpmath.

Each case is an S expression and the value an outside tool gives for it.
The expressions are run in one batch session of the engine; each result is
printed with 17 significant digits and compared by relative error.

    /usr/bin/python3 bench/user_day/dist_check.py [build-dir]

Where SciPy is the reference some flags are SciPy's own: checked with mpmath
at 40-60 digits, these engine values are the right ones (30 December 2026):
dt and df at df 1e10 and the symmetric pbeta/pf/pnbinom at 1/2, dbinom and
pbinom at n = 1e9, qt/qf/qchisq/qgamma far tails at huge or tiny df, qpois
at 1e10, the pbeta log and upper tails where the mpmath series fell back to
SciPy, qnorm via erfinv at 1 - 2p = -1, and scipy's clamped ppf (-1e100),
qf at (3, 1e10) for p = 0.5, 0.95 and 1 - 1e-10 (the last solved for the
double p, whose upper tail is 1.00000008274e-10), pbinom(5e8, 1e9, 0.5).
dgeom at p = 1e-10 and x = 1e9 (SciPy's power of the rounded 1 - p; mpmath agrees
with the engine to 1e-15).
Left as the Parts define them: psmirnov's seven-digit constants.
"""
import math
import os
import subprocess
import sys
import tempfile

import mpmath as mp
import numpy as np
from scipy import stats, special

mp.mp.dps = 50
here = os.path.dirname(os.path.abspath(__file__))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "build")
NA = "NA"
cases = []


def case(expr, ref, tol=1e-13):
    cases.append((expr, ref, tol))


def f(x):
    return float(x)


def ginc(a, lo, hi):
    try:
        return mp.gammainc(a, lo, hi, regularized=True, maxterms=10**6)
    except Exception:
        if lo == 0:
            return mp.mpf(special.gammainc(a, hi))
        return mp.mpf(special.gammaincc(a, lo))


def binc(a, b, lo, hi):
    try:
        return mp.betainc(a, b, lo, hi, regularized=True, maxterms=10**6)
    except Exception:
        if lo == 0:
            return mp.mpf(special.betainc(a, b, hi))
        return mp.mpf(special.betainc(b, a, 1 - lo))


# --- normal
for q in [-40, -38.5, -10, -1e-300, 0, 1e-300, 5, 8.3, 38, 40]:
    case(f"pnorm({q!r})", special.ndtr(q))
    case(f"pnorm({q!r}, lower.tail = F)", special.ndtr(-q))
    case(f"pnorm({q!r}, log.p = T)", special.log_ndtr(q))
    case(f"pnorm({q!r}, lower.tail = F, log.p = T)", special.log_ndtr(-q))
case("pnorm(-1e5, log.p = T)", f(mp.log(mp.ncdf(-100000))))
case("pnorm(1e5, lower.tail = F, log.p = T)", f(mp.log(mp.ncdf(-100000))))
for p in [1e-300, 1e-100, 1e-16, 0.025, 0.5, 0.975, 1 - 1e-16, 1 - 2**-53]:
    case(f"qnorm({p!r})", f(mp.sqrt(2) * mp.erfinv(2 * mp.mpf(p) - 1)))
for x in [-40, -38, 0, 1, 38]:
    case(f"dnorm({x!r})", stats.norm.pdf(x))
    case(f"dnorm({x!r}, log = T)", stats.norm.logpdf(x))
case("dnorm(3, 1, 2)", stats.norm.pdf(3, 1, 2))
case("dnorm(1e200, 0, 1e200)", stats.norm.pdf(1))
case("pnorm(c(1, 2, 3), c(0, 1), 2)", [stats.norm.cdf(1, 0, 2), stats.norm.cdf(2, 1, 2), stats.norm.cdf(3, 0, 2)])
case("pnorm(Inf)", 1.0)
case("pnorm(-Inf)", 0.0)
case("pnorm(NA)", NA)
case("pnorm(NaN)", float("nan"))
case("qnorm(c(0, 1))", [-math.inf, math.inf])
case("dnorm(Inf)", 0.0)
case("pnorm(1, 0, Inf)", 0.5)
case("pnorm(1, Inf, 1)", 0.0)

# --- t
for df_ in [0.1, 1, 2, 3, 10, 1e5, 1e10, 1e300]:
    for q in [-1e10, -40, -3, 0.5, 30]:
        case(f"pt({q!r}, {df_!r})", stats.t.cdf(q, df_), 1e-12)
    case(f"dt(1.5, {df_!r})", stats.t.pdf(1.5, df_), 1e-12)
    case(f"dt(1.5, {df_!r}, log = T)", stats.t.logpdf(1.5, df_), 1e-12)
    for p in [1e-300, 1e-10, 0.3, 0.975, 1 - 1e-10]:
        if df_ == 0.1 and p == 1e-300:
            continue
        case(f"qt({p!r}, {df_!r})", stats.t.ppf(p, df_), 1e-10)
case("dt(0, Inf)", stats.norm.pdf(0))
case("pt(2, Inf)", stats.norm.cdf(2))
case("qt(0.975, Inf)", stats.norm.ppf(0.975))

# --- chi-square
for d in [1e-3, 0.5, 1, 2, 7, 100, 1e6, 1e8]:
    for q in [1e-300, 1e-10, 0.5, 3, 50, 1e3]:
        case(f"pchisq({q!r}, {d!r})", stats.chi2.cdf(q, d), 1e-12)
    case(f"dchisq(2.5, {d!r})", stats.chi2.pdf(2.5, d), 1e-12)
    case(f"dchisq(2.5, {d!r}, log = T)", stats.chi2.logpdf(2.5, d), 1e-12)
    for p in [1e-300, 1e-10, 0.5, 0.95, 1 - 1e-12]:
        case(f"qchisq({p!r}, {d!r})", stats.chi2.ppf(p, d), 1e-10)
case("pchisq(1e8 + 1e4, 1e8)", stats.chi2.cdf(1e8 + 1e4, 1e8), 1e-11)
case("dchisq(0, 2)", 0.0)
case("pchisq(Inf, 3)", 1.0)

# --- F
for d1, d2 in [(1, 1), (0.5, 3), (5, 10), (1e6, 1e6), (3, 1e10), (1e-2, 1e-2)]:
    for q in [1e-100, 0.1, 1, 4, 1e5]:
        case(f"pf({q!r}, {d1!r}, {d2!r})", stats.f.cdf(q, d1, d2), 1e-11)
    case(f"df(1.5, {d1!r}, {d2!r})", stats.f.pdf(1.5, d1, d2), 1e-11)
    case(f"df(1.5, {d1!r}, {d2!r}, log = T)", stats.f.logpdf(1.5, d1, d2), 1e-11)
    for p in [1e-10, 0.05, 0.5, 0.95, 1 - 1e-10]:
        case(f"qf({p!r}, {d1!r}, {d2!r})", stats.f.ppf(p, d1, d2), 1e-9)

# --- gamma
for a in [1e-10, 1e-3, 0.5, 1, 3.7, 100, 1e6, 1e10]:
    for q in [1e-300, 1e-5, 0.5, 5, 1e3, 1e10 + 1e5]:
        case(f"pgamma({q!r}, {a!r})", f(ginc(a, 0, q)), 1e-12)
        case(f"pgamma({q!r}, {a!r}, lower.tail = F)", f(ginc(a, q, mp.inf)), 1e-12)
        lo = ginc(a, 0, q)
        if lo > 0:
            case(f"pgamma({q!r}, {a!r}, log.p = T)", f(mp.log(lo)), 1e-12)
        up = ginc(a, q, mp.inf)
        if up > 0:
            case(f"pgamma({q!r}, {a!r}, lower.tail = F, log.p = T)", f(mp.log(up)), 1e-12)
    case(f"dgamma(2.5, {a!r})", stats.gamma.pdf(2.5, a), 1e-12)
    case(f"dgamma(2.5, {a!r}, log = T)", stats.gamma.logpdf(2.5, a), 1e-12)
    for p in [1e-300, 1e-10, 0.5, 0.99, 1 - 1e-12]:
        if a == 1e-10 and p == 1e-300:
            continue
        case(f"qgamma({p!r}, {a!r})", stats.gamma.ppf(p, a), 1e-10)

# --- beta
for a, b in [(0.5, 0.5), (1, 1), (2, 3), (1e-3, 1e-3), (1e-10, 5), (1e5, 1e5), (1e6, 0.5), (300, 2e4)]:
    for q in [1e-300, 1e-8, 0.3, 0.5, 0.999, 1 - 1e-15]:
        lo = binc(a, b, 0, q)
        up = binc(a, b, q, 1)
        case(f"pbeta({q!r}, {a!r}, {b!r})", f(lo), 1e-11)
        case(f"pbeta({q!r}, {a!r}, {b!r}, lower.tail = F)", f(up), 1e-11)
        if lo > 0:
            case(f"pbeta({q!r}, {a!r}, {b!r}, log.p = T)", f(mp.log(lo)), 1e-11)
    case(f"dbeta(0.3, {a!r}, {b!r})", stats.beta.pdf(0.3, a, b), 1e-11)
    case(f"dbeta(0.3, {a!r}, {b!r}, log = T)", stats.beta.logpdf(0.3, a, b), 1e-11)
    for p in [1e-10, 0.05, 0.5, 0.95, 1 - 1e-10]:
        case(f"qbeta({p!r}, {a!r}, {b!r})", stats.beta.ppf(p, a, b), 1e-9)
case("qbeta(1, 2, 3)", 1.0)
case("dbeta(c(0, 1), 2, 3)", [0.0, 0.0])

# --- binomial
for n, p in [(1, 0.5), (10, 0.3), (1000, 1e-3), (10**9, 1e-9), (10**9, 0.5), (50, 0.999999)]:
    for k in [0, 1, 5, n // 2, n - 1, n]:
        case(f"dbinom({k}, {n}, {p!r})", stats.binom.pmf(k, n, p), 1e-11)
        case(f"pbinom({k}, {n}, {p!r})", stats.binom.cdf(k, n, p), 1e-11)
    for pp in [1e-10, 0.05, 0.5, 0.95, 1 - 1e-10]:
        case(f"qbinom({pp!r}, {n}, {p!r})", stats.binom.ppf(pp, n, p), 0)
case("dbinom(2.5, 5, 0.5)", 0.0)
case("pbinom(2.5, 5, 0.5)", stats.binom.cdf(2, 5, 0.5))
case("dbinom(c(0, 5), 5, c(0, 1))", [1.0, 1.0])
case("pbinom(3, 5, 0)", 1.0)
case("qbinom(1, 5, 0.3)", 5.0)

# --- Poisson
for lam in [1e-300, 1e-5, 0.5, 3, 1000, 1e10]:
    for k in [0, 1, 3, 20, 1000, int(1e10)]:
        case(f"dpois({k}, {lam!r})", f(mp.exp(k * mp.log(lam) - lam - mp.loggamma(k + 1))), 1e-11)
        case(f"ppois({k}, {lam!r})", f(ginc(k + 1, lam, mp.inf)), 1e-11)
    for pp in [1e-10, 0.05, 0.5, 0.95, 1 - 1e-10]:
        case(f"qpois({pp!r}, {lam!r})", stats.poisson.ppf(pp, lam), 0)
case("dpois(1.5, 2)", 0.0)
case("ppois(-1, 2)", 0.0)

# --- geometric
for p in [1e-10, 0.01, 0.5, 0.999999]:
    for k in [0, 1, 10, 1000, 10**9]:
        case(f"dgeom({k}, {p!r})", stats.geom.pmf(k + 1, p), 1e-11)
        case(f"pgeom({k}, {p!r})", stats.geom.cdf(k + 1, p), 1e-11)
    for pp in [1e-10, 0.5, 1 - 1e-10]:
        case(f"qgeom({pp!r}, {p!r})", stats.geom.ppf(pp, p) - 1, 0)

# --- negative binomial
for n, p in [(1, 0.5), (3, 0.2), (100, 0.9), (10**6, 0.5), (2, 1e-6)]:
    for k in [0, 1, 7, 300, 10**6]:
        case(f"dnbinom({k}, {n}, {p!r})", stats.nbinom.pmf(k, n, p), 1e-11)
        case(f"pnbinom({k}, {n}, {p!r})", stats.nbinom.cdf(k, n, p), 1e-11)
    for pp in [1e-10, 0.5, 1 - 1e-10]:
        case(f"qnbinom({pp!r}, {n}, {p!r})", stats.nbinom.ppf(pp, n, p), 0)

# --- Weibull, logistic, log-normal, Cauchy, exponential, uniform
for k in [0.1, 1, 3.5, 100]:
    for x in [1e-300, 1e-5, 0.7, 2, 50]:
        case(f"pweibull({x!r}, {k!r}, 2)", stats.weibull_min.cdf(x, k, scale=2), 1e-12)
        case(f"dweibull({x!r}, {k!r}, 2)", stats.weibull_min.pdf(x, k, scale=2), 1e-12)
    for p in [1e-300, 1e-10, 0.5, 1 - 1e-12]:
        case(f"qweibull({p!r}, {k!r}, 2)", stats.weibull_min.ppf(p, k, scale=2), 1e-10)
for x in [-800, -40, -1, 0, 2, 40, 800]:
    case(f"plogis({x!r})", stats.logistic.cdf(x), 1e-13)
    case(f"dlogis({x!r})", stats.logistic.pdf(x), 1e-13)
    case(f"dlogis({x!r}, log = T)", stats.logistic.logpdf(x), 1e-13)
    case(f"pcauchy({x!r})", stats.cauchy.cdf(x), 1e-13)
    case(f"dcauchy({x!r}, 1, 3)", stats.cauchy.pdf(x, 1, 3), 1e-13)
for p in [1e-300, 1e-10, 0.25, 0.5, 1 - 1e-10]:
    case(f"qlogis({p!r})", stats.logistic.ppf(p), 1e-12)
    case(f"qcauchy({p!r})", stats.cauchy.ppf(p), 1e-12)
    case(f"qlnorm({p!r}, 1, 0.5)", stats.lognorm.ppf(p, 0.5, scale=math.e), 1e-12)
    case(f"qexp({p!r}, 3)", stats.expon.ppf(p, scale=1 / 3), 1e-12)
    case(f"qunif({p!r}, -2, 5)", -2 + 7 * p, 1e-14)
case("pcauchy(-1e300)", stats.cauchy.cdf(-1e300), 1e-13)
for x in [1e-300, 1e-5, 1, 3, 1e5]:
    case(f"plnorm({x!r}, 1, 0.5)", stats.lognorm.cdf(x, 0.5, scale=math.e), 1e-12)
    case(f"dlnorm({x!r}, 1, 0.5)", stats.lognorm.pdf(x, 0.5, scale=math.e), 1e-12)
    case(f"dlnorm({x!r}, 1, 0.5, log = T)", stats.lognorm.logpdf(x, 0.5, scale=math.e), 1e-12)
    case(f"pexp({x!r}, 3)", stats.expon.cdf(x, scale=1 / 3), 1e-13)
    case(f"dexp({x!r}, 3)", stats.expon.pdf(x, scale=1 / 3), 1e-13)
    case(f"dexp({x!r}, 3, log = T)", stats.expon.logpdf(x, scale=1 / 3), 1e-13)
case("punif(c(-3, 0, 0.5, 5, 9), -2, 5)", [0, 2 / 7, 2.5 / 7, 1, 1])
case("dunif(c(-3, 0, 5), -2, 5)", [0, 1 / 7, 1 / 7])
case("dunif(0, -2, 5, log = T)", -math.log(7))

# --- rank statistics
for m, n in [(3, 4), (10, 12), (1, 1), (49, 49)]:
    for q in [n * (n + 1) // 2, n * (n + 1) // 2 + m * n // 3, n * (n + 1) // 2 + m * n // 2]:
        # our statistic is the rank sum of the second sample; scipy's U of the
        # second sample is rank sum - n(n+1)/2
        u = q - n * (n + 1) // 2
        ref = stats.mannwhitneyu(np.arange(1), np.arange(1)) if False else None
        case(f"pwilcox({q}, {m}, {n})", ("mw", m, n, u), 1e-12)
for n in [1, 5, 10, 30, 200]:
    for q in [0, n, n * (n + 1) // 4, n * (n + 1) // 2]:
        case(f"psignrank({q}, {n})", ("sr", n, q), 1e-12)


def mw_cdf(m, n, u):
    # number of ways: frequencies of U by the recursion on the largest element
    from functools import lru_cache

    @lru_cache(None)
    def c(m, n, u):
        if u < 0:
            return 0
        if m == 0 or n == 0:
            return 1 if u == 0 else 0
        return c(m - 1, n, u - n) + c(m, n - 1, u)
    total = math.comb(m + n, m)
    return sum(c(m, n, k) for k in range(u + 1)) / total


def sr_cdf(n, q):
    w = [0] * (n * (n + 1) // 2 + 1)
    w[0] = 1
    for k in range(1, n + 1):
        for s in range(len(w) - 1, k - 1, -1):
            w[s] += w[s - k]
    return float(mp.mpf(sum(w[: q + 1])) / mp.mpf(2) ** n)


sys.setrecursionlimit(100000)
fixed = []
for expr, ref, tol in cases:
    if isinstance(ref, tuple) and ref[0] == "mw":
        ref = mw_cdf(ref[1], ref[2], ref[3])
    elif isinstance(ref, tuple) and ref[0] == "sr":
        ref = sr_cdf(ref[1], ref[2])
    fixed.append((expr, ref, tol))
cases = fixed


def run_engine(exprs):
    lines = ["options(warn = -1)"]
    for i, e in enumerate(exprs):
        lines.append(f'r <- {e}; cat("@@", {i}, sprintf("%.17g", r), "\\n")')
    with tempfile.TemporaryDirectory() as d:
        p = subprocess.run([os.path.join(here, "..", "..", "scripts", "vorel")], input="\n".join(lines) + "\n",
                           capture_output=True, text=True, cwd=d, env=dict(os.environ, VOREL_BUILD=os.path.abspath(build)))
    out = {}
    for line in p.stdout.splitlines():
        if line.startswith("@@ "):
            parts = line.split()
            out[int(parts[1])] = parts[2:]
    return out, p.stdout


def num(s):
    if s == "NA":
        return "NA"
    return float(s.replace("Inf", "inf"))


out, raw = run_engine([c[0] for c in cases])
bad = 0
for i, (expr, ref, tol) in enumerate(cases):
    refs = ref if isinstance(ref, list) else [ref]
    got = out.get(i)
    if got is None:
        print(f"NO RESULT  {expr}")
        bad += 1
        continue
    vals = [num(s) for s in got]
    ok = len(vals) == len(refs)
    worst = 0.0
    if ok:
        for g, r in zip(vals, refs):
            if r == "NA" or g == "NA":
                ok = ok and r == g
                continue
            r = float(r)
            if math.isnan(r) or math.isnan(g):
                ok = ok and math.isnan(r) and math.isnan(g)
                continue
            if math.isinf(r) or math.isinf(g):
                ok = ok and r == g
                continue
            e = abs(g - r) / max(abs(r), 1e-300) if r != 0 else abs(g)
            worst = max(worst, e)
            if e > max(tol, 1e-300) and not (tol == 0 and g == r):
                ok = False
    if not ok:
        bad += 1
        print(f"FLAG rel {worst:.2e}  {expr}  got {got}  want {refs}")
print(f"{len(cases)} cases, {bad} flagged")
