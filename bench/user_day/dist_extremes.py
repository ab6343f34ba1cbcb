#!/usr/bin/python3
"""The distribution functions at extreme arguments against mpmath.

Shapes and degrees of freedom from 1e-300 to 1e300, points near 0 and 1
and far out, counts at their ends and means: p (and for beta and gamma
both tails and their logs) and d with its log, for beta, gamma, chisq, t,
F, binom, nbinom, pois, logis, cauchy, lnorm and weibull.  Every case
worse than 1e-12 relative (logs relative to max(|log|, 1)) is listed.

    /usr/bin/python3 bench/user_day/dist_extremes.py FAMILY [PART]
    /usr/bin/python3 bench/user_day/dist_extremes.py --cmp NAME ...

The first form computes mpmath's values (beta in five PARTs 0-4, each some
minutes), keeps them in cases_NAME.pkl in the current folder and compares;
the second compares the engine (VOREL_BUILD, else build/) with kept values.
mpmath's own values fail where its working precision cannot hold the
answer, and those cases show as flags that are not the engine's: a lower
tail near 1 with a tiny shape whose complement is below 1e-50 (the
"want 0.0" rows of gamma and of pcauchy far out), the F density and
distribution function with a degree of freedom of 1e300, the t density
where x^2 is far above a degree of freedom of 1e300, and the negative
binomial at p = 1e-300 with 1e300 counts.  Each family runs in one engine
session.
"""
import math, os, subprocess, sys, tempfile, signal, pickle
import mpmath as mp
mp.mp.dps = 50
M = mp.mpf
here = os.path.dirname(os.path.abspath(__file__))
build = os.environ.get("VOREL_BUILD", os.path.join(here, "..", "..", "build"))
INF = math.inf

class TO(Exception): pass
def handler(s, f): raise TO()
signal.signal(signal.SIGALRM, handler)

def safe(fn):
    signal.setitimer(signal.ITIMER_REAL, 1.0)
    try:
        return fn()
    except (TO, ValueError, ZeroDivisionError, OverflowError, mp.libmp.NoConvergence):
        return None
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)

def sv(v):
    if v == INF: return "Inf"
    if v == -INF: return "-Inf"
    return repr(float(v))

cases = []
def add(fam, expr, ref, islog=False):
    if ref is None: return
    cases.append((fam, expr, ref, islog))

def tails(fam, call, lo_fn, hi_fn, pdf_fn=None, logpdf_fn=None):
    """lo_fn/hi_fn give the lower and upper tails (mpmath); adds p, and for
    the families with the tail and log flags (beta, gamma) the upper tail and
    both logs; logpdf_fn the density's log."""
    lo = safe(lo_fn); hi = safe(hi_fn)
    if lo is None and hi is None: return
    with mp.workdps(80):
        if lo is None: lo = 1 - hi
        if hi is None: hi = 1 - lo
    add(fam, f"p{call}", lo)
    if fam not in ("beta", "gamma"):
        lo = -1
    else:
        add(fam, f"p{call}, lower.tail = F", hi)
    if lo > 0: add(fam, f"p{call}, log.p = T", mp.log(lo) if lo <= 0.5 else mp.log1p(-hi), True)
    if lo != -1 and hi > 0: add(fam, f"p{call}, lower.tail = F, log.p = T", mp.log(hi) if hi <= 0.5 else mp.log1p(-lo), True)
    if logpdf_fn is not None:
        ld = safe(logpdf_fn)
        if ld is not None:
            add(fam, f"d{call}, log = T", ld, True)
            add(fam, f"d{call}", mp.exp(ld))

def run_engine(exprs):
    lines = ["options(warn = -1)"]
    for i, e in enumerate(exprs):
        lines.append(f'r <- {e}); cat("@@", {i}, sprintf("%.17g", r), "\\n")')
    with tempfile.TemporaryDirectory() as d:
        p = subprocess.run([os.path.join(here, "..", "..", "scripts", "vorel")], input="\n".join(lines) + "\n",
                           capture_output=True, text=True, cwd=d, timeout=600,
                           env=dict(os.environ, VOREL_BUILD=os.path.abspath(build)))
    res = {}
    for line in p.stdout.splitlines():
        if line.startswith("@@ "):
            parts = line.split()
            res[int(parts[1])] = parts[2] if len(parts) > 2 else "?"
    return res

def relerr(g, r, islog):
    if g in ("NA", "?", None): return INF
    g = float(g.replace("Inf", "inf"))
    rf = float(r) if abs(r) < M(10)**308 else (INF if r > 0 else -INF)
    if math.isnan(g): return INF
    if r == 0: return 0.0 if g == 0 else INF
    if math.isinf(g) or math.isinf(rf): return 0.0 if g == rf else INF
    if islog: return float(abs(M(g) - r) / max(abs(r), 1))
    return float(abs(M(g) - r) / max(abs(r), M(2) ** -1022))

SHAPES_PART = [None]
def fam_beta():
    shapes = [1e-300, 1e-100, 1e-20, 1e-10, 1e-7, 2e-6, 1e-3, 0.5, 1, 2.5, 10, 1e3, 1e6, 1e10, 1e15]
    xs = [1e-300, 1e-100, 1e-10, 1e-3, 0.1, 0.5, 0.9, 1 - 1e-3, 1 - 1e-5, 1 - 1e-7, 1 - 2**-40, 1 - 2**-53]
    for a in (shapes if SHAPES_PART[0] is None else shapes[SHAPES_PART[0]::5]):
        for b in shapes:
            for x in xs:
                X = M(x); Y = 1 - X
                call = f"beta({sv(x)}, {sv(a)}, {sv(b)}"
                def upper(a=a, b=b, x=x):
                    with mp.workdps(340 if x < 1e-15 else 50):  # 1 - x held exactly
                        return +mp.betainc(b, a, 0, 1 - M(x), regularized=True)
                tails("beta", call, lambda: mp.betainc(a, b, 0, X, regularized=True), upper,
                      logpdf_fn=lambda: (a - 1) * mp.log(X) + (b - 1) * mp.log(Y) - mp.log(mp.beta(a, b)))

def fam_gamma():
    shapes = [1e-300, 1e-100, 1e-20, 1e-10, 1e-6, 1e-3, 0.5, 1, 2.5, 10, 1e3, 1e6, 1e10, 1e15, 1e100, 1e300]
    for a in shapes:
        A = M(a)
        xs = [1e-300, 1e-100, 1e-10, 1e-3, 0.5, 1, 3, 30, 1e3, 1e6, 1e300] + [a * f for f in (0.5, 0.99, 1, 1.01, 2) if a >= 1]
        for x in xs:
            X = M(x)
            call = f"gamma({sv(x)}, {sv(a)}"
            def gsf(A=A, X=X):
                with mp.workdps(400 if a < 1e-20 else 50):
                    return +mp.gammainc(A, X, mp.inf, regularized=True)
            tails("gamma", call, lambda: mp.gammainc(A, 0, X, regularized=True), gsf,
                  logpdf_fn=lambda: (A - 1) * mp.log(X) - X - mp.loggamma(A))

def fam_chisq():
    for d in [1e-300, 1e-10, 1e-3, 1, 2, 7.5, 1e3, 1e8, 1e300]:
        D = M(d) / 2
        for x in [1e-300, 1e-20, 1e-3, 0.5, 2, 10, 1e3, 1e6, d, 2 * d, 0.9 * d]:
            X = M(x) / 2
            call = f"chisq({sv(x)}, {sv(d)}"
            tails("chisq", call, lambda: mp.gammainc(D, 0, X, regularized=True),
                  lambda: mp.gammainc(D, X, mp.inf, regularized=True),
                  logpdf_fn=lambda: (D - 1) * mp.log(X) - X - mp.loggamma(D) - mp.log(2))

def t_lower(x, n):
    if n > 1e30:
        return mp.ncdf(x)
    x, n = M(x), M(n)
    h = mp.betainc(n / 2, M(1) / 2, 0, n / (n + x * x), regularized=True) / 2
    return h if x < 0 else 1 - h

def fam_t():
    for n in [1e-300, 1e-20, 1e-5, 0.1, 1, 2, 3.5, 30, 1e4, 1e8, 1e15, 1e300]:
        N = M(n)
        for x in [-1e300, -1e20, -1e5, -40, -3, -1, -1e-5, -1e-300, 0, 1e-300, 0.3, 2, 40, 1e10, 1e300]:
            X = M(x)
            call = f"t({sv(x)}, {sv(n)}"
            tails("t", call, lambda: t_lower(X, N), lambda: t_lower(-X, N),
                  logpdf_fn=lambda: (-X * X / 2 - mp.log(2 * mp.pi) / 2) if n > 1e30 else mp.loggamma((N + 1) / 2) - mp.loggamma(N / 2) - ((N + 1) / 2) * mp.log1p(X * X / N) - mp.log(N * mp.pi) / 2)

def fam_f():
    dfs = [1e-300, 1e-10, 0.5, 1, 3, 30, 1e4, 1e10, 1e300]
    for m in dfs:
        for n in dfs:
            Mm, N = M(m), M(n)
            for x in [1e-300, 1e-10, 0.01, 0.5, 1, 2, 10, 1e5, 1e300]:
                X = M(x)
                call = f"f({sv(x)}, {sv(m)}, {sv(n)}"
                tails("f", call, lambda: mp.betainc(Mm / 2, N / 2, 0, Mm * X / (Mm * X + N), regularized=True),
                      lambda: mp.betainc(N / 2, Mm / 2, 0, N / (Mm * X + N), regularized=True),
                      logpdf_fn=lambda: (Mm / 2) * mp.log(Mm / N) + (Mm / 2 - 1) * mp.log(X) - ((Mm + N) / 2) * mp.log1p(Mm * X / N) - mp.log(mp.beta(Mm / 2, N / 2)))

def fam_binom():
    for n in [1, 5, 30, 1000, 1e6, 1e9, 1e15]:
        for p in [1e-300, 1e-20, 1e-8, 1e-3, 0.3, 0.5, 0.999, 1 - 1e-10, 1 - 2**-53]:
            P = M(p)
            mean = n * p
            ks = sorted(set(k for k in [0, 1, 2, n - 2, n - 1, math.floor(mean), math.floor(mean) + 1, math.floor(mean + 10 * math.sqrt(mean * (1 - p)) + 1), math.floor(mean / 2)] if 0 <= k <= n))
            for k in ks:
                K = M(k)
                call = f"binom({sv(k)}, {sv(n)}, {sv(p)}"
                lo = (lambda: mp.betainc(n - K, K + 1, 0, 1 - P, regularized=True)) if k < n else (lambda: M(1))
                hi = (lambda: mp.betainc(K + 1, n - K, 0, P, regularized=True)) if k < n else (lambda: M(0))
                tails("binom", call, lo, hi, logpdf_fn=lambda: mp.loggamma(n + 1) - mp.loggamma(K + 1) - mp.loggamma(n - K + 1) + K * mp.log(P) + (n - K) * mp.log1p(-P))

def fam_nbinom():
    for n in [1, 3, 100, 1e6, 1e12]:  # the size must be a whole number
        for p in [1e-300, 1e-10, 1e-3, 0.5, 0.999, 1 - 1e-10]:
            P = M(p)
            mean = n * (1 - p) / p
            ks = sorted(set(k for k in [0, 1, 2, 10, 1e3, 1e8, mean, mean + 1, mean * 2 + 5] if 0 <= k < 1e300))
            ks = sorted(set(math.floor(k) for k in ks))
            for k in ks:
                K = M(k)
                call = f"nbinom({sv(k)}, {sv(n)}, {sv(p)}"
                tails("nbinom", call, lambda: mp.betainc(n, K + 1, 0, P, regularized=True),
                      lambda: mp.betainc(K + 1, n, 0, 1 - P, regularized=True),
                      logpdf_fn=lambda: mp.loggamma(n + K) - mp.loggamma(K + 1) - mp.loggamma(n) + n * mp.log(P) + K * mp.log1p(-P))

def fam_pois():
    for lam in [1e-300, 1e-20, 1e-5, 0.5, 3, 100, 1e4, 1e8, 1e12, 1e15]:
        L = M(lam)
        ks = sorted(set(k for k in [0, 1, 2, 10, 1000, 1e6, math.floor(lam), math.floor(lam) + 1, math.floor(lam + 10 * math.sqrt(lam) + 1), math.floor(lam / 2), math.floor(lam * 2)] if k >= 0))
        for k in ks:
            K = M(k)
            call = f"pois({sv(k)}, {sv(lam)}"
            tails("pois", call, lambda: mp.gammainc(K + 1, L, mp.inf, regularized=True),
                  lambda: mp.gammainc(K + 1, 0, L, regularized=True),
                  logpdf_fn=lambda: K * mp.log(L) - L - mp.loggamma(K + 1))

def fam_cont():
    for (loc, s) in [(0, 1), (0, 1e-300), (1e300, 1e300), (5, 1e10)]:
        for x in [-1e300, -1e10, -800, -40, -1, -1e-300, 0, 1e-300, 1e-10, 1, 40, 800, 1e10, 1e300]:
            X = (M(x) - loc) / s
            tails("logis", f"logis({sv(x)}, {sv(loc)}, {sv(s)}", lambda: 1 / (1 + mp.exp(-X)), lambda: 1 / (1 + mp.exp(X)),
                  logpdf_fn=lambda: -abs(X) - 2 * mp.log1p(mp.exp(-abs(X))) - mp.log(s))
            tails("cauchy", f"cauchy({sv(x)}, {sv(loc)}, {sv(s)}", lambda: mp.atan(X) / mp.pi + M(1) / 2 if X < 0 else 1 - (mp.atan(-X) / mp.pi + M(1) / 2),
                  lambda: mp.atan(-X) / mp.pi + M(1) / 2 if X > 0 else 1 - (mp.atan(X) / mp.pi + M(1) / 2),
                  logpdf_fn=lambda: -mp.log(mp.pi * s * (1 + X * X)))
    for (ml, sl) in [(0, 1), (0, 1e-300), (-700, 3), (700, 1e-10), (0, 1e300)]:
        for x in [1e-300, 1e-100, 1e-10, 0.5, 1, 1 + 1e-12, 2, 1e10, 1e300]:
            Z = (mp.log(M(x)) - ml) / sl
            tails("lnorm", f"lnorm({sv(x)}, {sv(ml)}, {sv(sl)}", lambda: mp.ncdf(Z), lambda: mp.ncdf(-Z),
                  logpdf_fn=lambda: -Z * Z / 2 - mp.log(mp.sqrt(2 * mp.pi) * sl * M(x)))
    for (k, sc) in [(1e-300, 1), (1e-10, 1), (0.1, 1), (1, 2), (3.5, 2), (1e5, 1), (1e300, 1), (2, 1e-300), (2, 1e300)]:
        for x in [1e-300, 1e-100, 1e-10, 0.5, 1, 1 + 1e-12, 2, 10, 1e10, 1e300]:
            Z = (M(x) / sc) ** k
            tails("weibull", f"weibull({sv(x)}, {sv(k)}, {sv(sc)}", lambda: -mp.expm1(-Z), lambda: mp.exp(-Z),
                  logpdf_fn=lambda: mp.log(M(k) / sc) + (k - 1) * mp.log(M(x) / sc) - Z)

FAMS = dict(beta=fam_beta, gamma=fam_gamma, chisq=fam_chisq, t=fam_t, f=fam_f, binom=fam_binom, nbinom=fam_nbinom, pois=fam_pois, cont=fam_cont)

def compare(nm, cs):
    out = run_engine([c[1] for c in cs])
    bad = []
    for i, (fm, expr, ref, islog) in enumerate(cs):
        e = relerr(out.get(i), ref, islog)
        if e > 1e-12:
            bad.append((e, expr + ")", out.get(i), mp.nstr(ref, 17)))
    print(f"== {nm}: {len(cs)} cases, {len(bad)} worse than 1e-12", flush=True)
    for e, ex, g, r in bad:
        print(f"  {e:.1e}  {ex}  got {g}  want {r}", flush=True)

if __name__ == "__main__":
    args = sys.argv[1:]
    if args[0] == "--cmp":
        for nm in args[1:]:
            cs = pickle.load(open(f"cases_{nm}.pkl", "rb"))
            compare(nm, cs)
        sys.exit()
    nm = args[0]
    part = int(args[1]) if len(args) > 1 else None
    if part is not None:
        SHAPES_PART[0] = part
    FAMS[nm]()
    tag = nm if part is None else f"{nm}{part}"
    pickle.dump(cases, open(f"cases_{tag}.pkl", "wb"))
    compare(tag, cases)
