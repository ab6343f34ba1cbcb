#!/usr/bin/python3
"""Every distribution function at its edges, against mpmath at 60 digits.

Densities and distribution functions are compared by relative error with
mpmath's values; quantiles by the Newton step |F(q) - p| / (f(q) |q|), the
relative distance of q from the true quantile (discrete quantiles by their
definition: F(q) >= p > F(q - 1)).  Each family runs in its own engine
session with a time limit, so a hang shows as one family's timeout.

    /usr/bin/python3 bench/user_day/dist_edges.py [build-dir] [family ...]

Prints every case above its budget (a few ulps in the body, 1e-13 in the
far tails) and the worst relative error of each function.
"""
import math
import os
import subprocess
import sys
import tempfile

import mpmath as mp

mp.mp.dps = 60
here = os.path.dirname(os.path.abspath(__file__))
build = sys.argv[1] if len(sys.argv) > 1 and os.path.isdir(sys.argv[1]) else os.path.join(here, "..", "..", "build")
only = [a for a in sys.argv[1:] if not os.path.isdir(a)]
INF = math.inf
NAN = math.nan


def M(x):
    return mp.mpf(x)


# Each family: S name, parameter grid, cdf, sf, pdf (mpmath, scalar x),
# support (lo, hi), discrete flag.
def norm_cdf(x, m, s):
    return mp.ncdf((M(x) - m) / s)


def norm_sf(x, m, s):
    return mp.ncdf(-(M(x) - m) / s)


def norm_pdf(x, m, s):
    z = (M(x) - m) / s
    return mp.exp(-z * z / 2) / (s * mp.sqrt(2 * mp.pi))


def gam_cdf(x, a):
    return mp.gammainc(a, 0, x, regularized=True)


def gam_sf(x, a):
    return mp.gammainc(a, x, mp.inf, regularized=True)


def gam_pdf(x, a):
    x = M(x)
    return mp.exp((a - 1) * mp.log(x) - x - mp.loggamma(a))


def beta_cdf(x, a, b):
    return mp.betainc(a, b, 0, x, regularized=True)


def beta_sf(x, a, b):
    return mp.betainc(b, a, 0, 1 - M(x), regularized=True)


def beta_pdf(x, a, b):
    x = M(x)
    return mp.exp((a - 1) * mp.log(x) + (b - 1) * mp.log1p(-x) - mp.log(mp.beta(a, b)))


def t_cdf(x, n):
    x = M(x)
    if n > 1e30:  # the normal to within 1/df
        return mp.ncdf(x)
    h = mp.betainc(M(n) / 2, 0.5, 0, n / (n + x * x), regularized=True) / 2
    return h if x < 0 else 1 - h


def t_sf(x, n):
    return t_cdf(-M(x), n)


def t_pdf(x, n):
    x = M(x)
    if n > 1e30:
        return mp.npdf(x)
    n = M(n)
    return mp.exp(mp.loggamma((n + 1) / 2) - mp.loggamma(n / 2) - ((n + 1) / 2) * mp.log1p(x * x / n)) / mp.sqrt(n * mp.pi)


def f_cdf(x, m, n):
    x = M(x)
    if m * x <= n:
        return mp.betainc(M(m) / 2, M(n) / 2, 0, m * x / (m * x + n), regularized=True)
    return 1 - f_sf(x, m, n)


def f_sf(x, m, n):
    x = M(x)
    return mp.betainc(M(n) / 2, M(m) / 2, 0, n / (m * x + n), regularized=True)


def f_pdf(x, m, n):
    x, m, n = M(x), M(m), M(n)
    return mp.exp((m / 2) * mp.log(m / n) + (m / 2 - 1) * mp.log(x) - ((m + n) / 2) * mp.log1p(m * x / n)
                  - mp.log(mp.beta(m / 2, n / 2)))


fams = {}


def fam(name, params, cdf, sf, pdf, lo, hi, discrete=False, flags=False, xs=None):
    fams[name] = dict(params=params, cdf=cdf, sf=sf, pdf=pdf, lo=lo, hi=hi, discrete=discrete, flags=flags, xs=xs)


XS = [-INF, -1e300, -3.5, -1, -1e-300, -5e-324, -0.0, 0.0, 5e-324, 2.5e-310, 1e-300, 1e-100, 1e-10, 0.1, 0.5,
      0.999, 1, 1.5, 3, 10, 40, 1e3, 1e10, 1e300, INF]
fam("norm", [(0, 1), (1, 2), (-1e300, 1e300), (0, 1e-300), (5, 1e10)], lambda x, m, s: norm_cdf(x, m, s),
    lambda x, m, s: norm_sf(x, m, s), norm_pdf, -INF, INF, flags=True,
    xs=XS + [-40, -38.5, -30, -25.0001, -25, -24.9, -8, 8, 30, 38.5])
fam("gamma", [(1e-300,), (1e-10,), (0.1,), (0.5,), (1,), (2.5,), (30,), (1e3,), (1e5,)], gam_cdf, gam_sf, gam_pdf,
    0, INF, flags=True)
fam("beta", [(0.5, 0.5), (1, 1), (2, 3), (1e-3, 1e-3), (1e-10, 5), (5, 1e-10), (0.1, 40), (60, 0.5)],
    beta_cdf, beta_sf, beta_pdf, 0, 1, flags=True,
    xs=[-INF, -1, -0.0, 0.0, 5e-324, 1e-300, 1e-100, 1e-10, 0.1, 0.5, 0.9, 1 - 2**-53, 1, 1.5, INF])
fam("chisq", [(1e-3,), (0.5,), (1,), (2,), (7.5,), (100,), (1e4,)],
    lambda x, d: gam_cdf(M(x) / 2, M(d) / 2), lambda x, d: gam_sf(M(x) / 2, M(d) / 2),
    lambda x, d: gam_pdf(M(x) / 2, M(d) / 2) / 2, 0, INF)
fam("exp", [(1,), (3,), (1e-300,), (1e300,)], lambda x, r: -mp.expm1(-r * M(x)), lambda x, r: mp.exp(-r * M(x)),
    lambda x, r: r * mp.exp(-r * M(x)), 0, INF)
fam("t", [(0.1,), (1,), (2,), (3.5,), (30,), (1e4,), (1e6,), (1e300,), (INF,)], t_cdf, t_sf, t_pdf, -INF, INF)
fam("f", [(1, 1), (0.5, 3), (5, 10), (3, 1e6), (1e-2, 1e-2), (100, 0.5)], f_cdf, f_sf, f_pdf, 0, INF)
fam("cauchy", [(0, 1), (1, 3), (0, 1e-300)], lambda x, l, s: mp.atan((M(x) - l) / s) / mp.pi + 0.5,
    lambda x, l, s: 0.5 - mp.atan((M(x) - l) / s) / mp.pi,
    lambda x, l, s: 1 / (mp.pi * s * (1 + ((M(x) - l) / s) ** 2)), -INF, INF)
fam("logis", [(0, 1), (1, 3), (0, 1e-300)], lambda x, l, s: 1 / (1 + mp.exp(-(M(x) - l) / s)),
    lambda x, l, s: 1 / (1 + mp.exp((M(x) - l) / s)),
    lambda x, l, s: mp.exp(-abs(M(x) - l) / s) / (s * (1 + mp.exp(-abs(M(x) - l) / s)) ** 2), -INF, INF,
    xs=XS + [-800, -40, 40, 800])
fam("lnorm", [(0, 1), (1, 0.5), (0, 1e-300), (-700, 3)], lambda x, m, s: mp.ncdf((mp.log(x) - m) / s),
    lambda x, m, s: mp.ncdf(-(mp.log(x) - m) / s),
    lambda x, m, s: mp.npdf((mp.log(x) - m) / s) / (M(x) * s), 0, INF)
fam("weibull", [(0.1, 1), (1, 2), (3.5, 2), (100, 1), (1e-3, 1), (2, 1e-300)],
    lambda x, k, s: -mp.expm1(-(M(x) / s) ** k), lambda x, k, s: mp.exp(-(M(x) / s) ** k),
    lambda x, k, s: (M(k) / s) * (M(x) / s) ** (k - 1) * mp.exp(-(M(x) / s) ** k), 0, INF)
fam("unif", [(0, 1), (-2, 5), (-1e300, 1e300), (0, 1e-300)],
    lambda x, a, b: (M(x) - a) / (M(b) - a), lambda x, a, b: (M(b) - x) / (M(b) - a),
    lambda x, a, b: 1 / (M(b) - a), None, None)


def pois_pmf(k, lam):
    return mp.exp(k * mp.log(lam) - lam - mp.loggamma(k + 1))


def binom_pmf(k, n, p):
    return mp.binomial(n, k) * M(p) ** k * (1 - M(p)) ** (n - k)


def nbinom_pmf(k, n, p):
    return mp.exp(mp.loggamma(n + k) - mp.loggamma(k + 1) - mp.loggamma(n) + n * mp.log(p) + k * mp.log1p(-M(p)))


KS = [-INF, -1, -0.5, 0, 0.5, 1, 2, 3.5, 7, 20, 100, 1e3, 1e6, 1e15, 1e300, INF]
fam("pois", [(1e-300,), (1e-10,), (0.5,), (3,), (100,), (1e6,)],
    lambda k, lam: mp.gammainc(mp.floor(k) + 1, lam, mp.inf, regularized=True),
    lambda k, lam: mp.gammainc(mp.floor(k) + 1, 0, lam, regularized=True), pois_pmf, 0, INF, True, xs=KS)
fam("binom", [(1, 0.5), (10, 0.3), (1000, 1e-3), (20, 1e-300), (20, 1 - 2**-53), (3, 0), (3, 1)],
    lambda k, n, p: mp.betainc(n - mp.floor(k), mp.floor(k) + 1, 0, 1 - M(p), regularized=True),
    None, binom_pmf, 0, None, True, xs=KS)
fam("geom", [(1e-10,), (0.01,), (0.5,), (0.999999,)], lambda k, p: -mp.expm1((mp.floor(k) + 1) * mp.log1p(-M(p))),
    None, lambda k, p: M(p) * (1 - M(p)) ** k, 0, INF, True, xs=KS)
fam("nbinom", [(1, 0.5), (3, 0.2), (100, 0.9), (2, 1e-6), (2.5, 0.5)],
    lambda k, n, p: mp.betainc(n, mp.floor(k) + 1, 0, p, regularized=True), None, nbinom_pmf, 0, INF, True, xs=KS)


def sval(v):
    if isinstance(v, str):
        return v
    if isinstance(v, float) and math.isnan(v):
        return "NaN"
    if v == INF:
        return "Inf"
    if v == -INF:
        return "-Inf"
    if v == 0 and math.copysign(1, v) < 0:
        return "-0"
    return repr(float(v))


def mpf_float(v):
    try:
        return float(v)
    except OverflowError:
        return INF if v > 0 else -INF


cases = []  # (family, kind, expr, checker)


def rel(g, r, logscale=False):
    """Relative error of engine value g against mpmath value r."""
    if isinstance(r, str):
        return 0.0 if g == r else INF
    if g == "NA":
        return INF
    if isinstance(r, float) and math.isnan(r):
        return 0.0 if math.isnan(g) else INF
    if math.isnan(g):
        return INF
    rf = mpf_float(r)
    if math.isinf(rf) or math.isinf(g):
        return 0.0 if rf == g else INF
    if r == 0:
        return 0.0 if g == 0 else INF
    # values below the smallest double are compared on the subnormal grid
    if logscale:  # a log value: its error is the relative error of the value itself
        return float(abs(M(g) - r) / max(abs(r), 1))
    return float(abs(M(g) - r) / max(abs(r), M(2.0) ** -1074 / 2 ** -52))


def safe(fn, *a):
    try:
        return fn(*a)
    except (ValueError, ZeroDivisionError, OverflowError):
        return None


def build_cases(name):
    F = fams[name]
    xs = F["xs"] or XS
    for par in F["params"]:
        ps = ", ".join(sval(v) for v in par)
        lo, hi = F["lo"], F["hi"]
        if name == "unif":
            lo, hi = par
        if name == "binom":
            hi = par[0]
        for x in xs:
            if name in ("norm", "cauchy", "logis") and par[1] == 1e-300 and abs(x) > 1e-200 and math.isfinite(x):
                pass
            sx = sval(x)
            below = x < lo or (x == lo and not F["discrete"])
            above = hi is not None and (x > hi or (x == hi and not F["discrete"]))
            # reference values
            if math.isnan(x):
                cdf = sf = pdf = NAN
            elif below:
                cdf, sf, pdf = M(0), M(1), M(0)
            elif above:
                cdf, sf, pdf = M(1), M(0), M(0)
            elif math.isinf(x):
                cdf, sf, pdf = (M(1), M(0), M(0)) if x > 0 else (M(0), M(1), M(0))
            else:
                cdf = safe(F["cdf"], x, *par)
                sf = safe(F["sf"], x, *par) if F["sf"] else (1 - cdf if cdf is not None else None)
                if F["discrete"] and x != math.floor(x):
                    pdf = M(0)
                else:
                    pdf = safe(F["pdf"], x, *par)
            # the density at a support end that is not a point of it
            if name == "beta" and x in (0.0, 1.0):
                pdf = M(0)
            if name in ("gamma", "chisq", "exp", "f", "lnorm", "weibull") and x == 0:
                pdf = M(0)
            if cdf is not None:
                cases.append((name, f"p{name}", f"p{name}({sx}, {ps})", cdf))
            if pdf is not None:
                cases.append((name, f"d{name}", f"d{name}({sx}, {ps})", pdf))
                if isinstance(pdf, float) or pdf == 0:
                    lp = pdf if isinstance(pdf, float) else M(-INF)
                else:
                    with mp.workdps(800):  # a density of 1 - 1e-300 keeps its log
                        lp = +mp.log(F["pdf"](x, *par)) if pdf != M(0) and not (F["discrete"] and x != math.floor(x)) else M(-INF)
                cases.append((name, f"d{name}.log", f"d{name}({sx}, {ps}, log = T)", lp))
            if F["flags"]:
                if sf is not None:
                    cases.append((name, f"p{name}.upper", f"p{name}({sx}, {ps}, lower.tail = F)", sf))
                for tail, v, w in (("", cdf, sf), (".upper", sf, cdf)):
                    if v is None:
                        continue
                    if isinstance(v, float):
                        lv = v
                    elif v > 0.5 and w is not None:
                        lv = mp.log1p(-w)  # the other tail keeps the digits
                    else:
                        lv = mp.log(v) if v > 0 else M(-INF)
                    lt = "" if tail == "" else ", lower.tail = F"
                    cases.append((name, f"p{name}{tail}.log", f"p{name}({sx}, {ps}{lt}, log.p = T)", lv))
        # quantiles
        for p in [0.0, 5e-324, 1e-300, 1e-100, 1e-20, 1e-10, 0.01, 0.3, 0.5, 0.7, 0.99, 1 - 1e-10, 1 - 2**-53, 1.0]:
            cases.append((name, f"q{name}", f"q{name}({sval(p)}, {ps})", ("q", p, par)))


def qcheck(name, q, p, par):
    """Relative error of the quantile q (engine) for probability p."""
    F = fams[name]
    lo, hi = F["lo"], F["hi"]
    if name == "unif":
        lo, hi = par
    if name == "binom":
        hi = par[0]
    if math.isnan(q) if not isinstance(q, str) else True:
        return INF
    if p == 0:
        return 0.0 if q == -INF else INF
    if p == 1:
        end = hi if name in ("beta", "unif", "binom") else INF
        return 0.0 if q == end else INF
    if F["discrete"]:
        if q != math.floor(q):
            return INF
        c = F["cdf"](q, *par)
        c1 = F["cdf"](q - 1, *par) if q - 1 >= lo else M(0)
        return 0.0 if c >= p * (1 - 1e-15) and c1 < p else INF
    if math.isinf(q):
        return INF
    pp = M(p)
    if q <= lo if lo is not None else False:
        return float(abs(pp)) / 1e-300 if q < lo else (0.0 if F["cdf"](lo + 5e-324, *par) >= pp else INF)
    if p > 0.5 and F["sf"]:
        d = F["sf"](q, *par) - (1 - pp)
    else:
        d = F["cdf"](q, *par) - pp
    dens = F["pdf"](q, *par)
    if dens == 0:
        return 0.0 if d == 0 else INF
    return float(abs(d) / (dens * abs(M(q)))) if q != 0 else float(abs(d) / dens)


def run_engine(exprs, timeout=120):
    lines = ["options(warn = -1)"]
    for i, e in enumerate(exprs):
        lines.append(f'r <- {e}; cat("@@", {i}, sprintf("%.17g", r), "\\n")')
    with tempfile.TemporaryDirectory() as d:
        try:
            p = subprocess.run([os.path.join(here, "..", "..", "scripts", "vorel")], input="\n".join(lines) + "\n",
                               capture_output=True, text=True, cwd=d, timeout=timeout,
                               env=dict(os.environ, VOREL_BUILD=os.path.abspath(build)))
            out = p.stdout
        except subprocess.TimeoutExpired as e:
            out = (e.stdout or b"").decode() if isinstance(e.stdout, bytes) else (e.stdout or "")
            print(f"TIMEOUT after {timeout} s")
    res = {}
    for line in out.splitlines():
        if line.startswith("@@ "):
            parts = line.split()
            res[int(parts[1])] = parts[2:]
    return res


def num(s):
    if s == "NA":
        return "NA"
    return float(s.replace("Inf", "inf"))


def budget(ref):
    """A few ulps in the body; 1e-13 where the value is in a far tail."""
    if isinstance(ref, tuple):
        return 1e-13
    if isinstance(ref, (str, float)):
        return 0.0
    a = abs(ref)
    if a != 0 and (a < 1e-30 or a > 1e30):
        return 1e-13
    return 4 * 2.0 ** -52 if a > 1e-6 else 1e-14


def main():
    names = only or list(fams)
    for name in names:
        cases.clear()
        build_cases(name)
        out = run_engine([c[2] for c in cases])
        worst = {}
        for i, (fm, kind, expr, ref) in enumerate(cases):
            got = out.get(i)
            if got is None or len(got) != 1:
                print(f"NO RESULT  {expr}  {got}")
                continue
            g = num(got[0])
            if isinstance(ref, tuple):
                try:
                    e = qcheck(fm, g, ref[1], ref[2])
                except (ValueError, ZeroDivisionError, OverflowError, TypeError) as ex:
                    print(f"ORACLE? {expr}: {ex}")
                    continue
                refshow = "quantile"
            else:
                e = rel(g, ref, kind.endswith(".log"))
                refshow = mp.nstr(ref, 17) if not isinstance(ref, (str, float)) else ref
            w = worst.get(kind, (0, ""))
            if e > w[0]:
                worst[kind] = (e, expr)
            if e > budget(ref):
                print(f"FLAG {e:.2e}  {expr}  got {got[0]}  want {refshow}")
        for k, (e, ex) in sorted(worst.items()):
            print(f"  worst {k:16s} {e:.2e}  {ex}")


if __name__ == "__main__":
    main()
