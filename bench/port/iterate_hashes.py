# Hashes of every iterate of the PORT optimisers, to show that a change
# made for speed leaves every floating-point result as it was.
#
# The compiled drivers (drmngb_, drmng_, drmnfb_, drmnhb_, drn2gb_) run
# through ctypes from the build's libVorel.so, answered in Python; the hash
# of a run covers every point a driver asks about (its bytes), every value
# and gradient given back, and at the end the counts of iterations, f and g
# evaluations, the return code, the final x and f.  The S functions
# (nlminb with and without derivatives and bounds, nlregb, ms) run through
# the engine with objectives that print each point they are given to 17
# digits; the hash is that of the session's output.
#
#   iterate_hashes.py BUILD             print "name hash" lines
#   iterate_hashes.py BUILD --save F    also write them to F
#   iterate_hashes.py BUILD --check F   compare with F; status 1 on a difference
#
# bench/port/iterate_hashes.txt holds the hashes of the build before the
# PORT kernels' speed work; `--check` against it must report no difference.
# The exponential fit's data and residuals use exp and sin rounded from 40
# digits (NumPy's vector exp and sin give other last bits on processors
# with AVX-512, which changed that row's hash with no change to the
# driver); its row was taken again so, with builds before and after the
# AVX-512 update agreeing.
import ctypes
import decimal
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.dirname(os.path.dirname(HERE))
BIG = 1.797693e308

fint = ctypes.c_int64
dp = ctypes.POINTER(ctypes.c_double)
ip = ctypes.POINTER(fint)


def ptr(a):
    return a.ctypes.data_as(ip if a.dtype == np.int64 else dp)


def ref(k):
    return ctypes.byref(fint(k))


class Run:
    def __init__(self):
        self.h = hashlib.sha256()

    def add(self, *arrays):
        for a in arrays:
            self.h.update(np.ascontiguousarray(a).tobytes())


def rosen_f(x):
    # summed in order, as the C loop of bench/port does
    a = x[1::2] - x[0::2] ** 2
    t = 100 * a * a + (1 - x[0::2]) ** 2
    f = 0.0
    for e in t.tolist():
        f += e
    return f


def rosen_g(x):
    a = x[1::2] - x[0::2] ** 2
    g = np.empty_like(x)
    g[0::2] = -400 * x[0::2] * a - 2 * (1 - x[0::2])
    g[1::2] = 200 * a
    return g


def rosen_h(x):
    # the packed lower triangle by rows: 2 by 2 blocks on the diagonal
    n = len(x)
    h = np.zeros(n * (n + 1) // 2)
    for i in range(0, n, 2):
        r = i * (i + 1) // 2
        h[r + i] = 1200 * x[i] ** 2 - 400 * x[i + 1] + 2
        r1 = (i + 1) * (i + 2) // 2
        h[r1 + i] = -400 * x[i]
        h[r1 + i + 1] = 200
    return h


def minimiser(lib, kind, n, lo, up, start=None):
    """kind: g (gradient, drmng(b)_), f (values only), h (Hessian)."""
    bounded = lo is not None
    liv = 59 + 3 * n
    lv = 78 + n * (n + 27) // 2 + 2 * n + 6
    iv = np.zeros(liv, np.int64)
    v = np.zeros(lv)
    x = np.array(start if start is not None else [(1.0 if i % 2 else -1.2) for i in range(n)])
    d = np.ones(n)
    g = np.zeros(n)
    b = np.zeros(2 * n)
    if bounded:
        b[0::2] = lo
        b[1::2] = up
    lh = n * (n + 1) // 2
    h = np.zeros(lh)
    fx = ctypes.c_double(0)
    lib.divset_(ref(2), ptr(iv), ref(liv), ref(lv), ptr(v))
    iv[16] = 5000
    iv[17] = 3000
    run = Run()
    while True:
        if kind == "g" and bounded:
            lib.drmngb_(ptr(b), ptr(d), ctypes.byref(fx), ptr(g), ptr(iv), ref(liv), ref(lv), ref(n), ptr(v), ptr(x))
        elif kind == "g":
            lib.drmng_(ptr(d), ctypes.byref(fx), ptr(g), ptr(iv), ref(liv), ref(lv), ref(n), ptr(v), ptr(x))
        elif kind == "f" and bounded:
            lib.drmnfb_(ptr(b), ptr(d), ctypes.byref(fx), ptr(iv), ref(liv), ref(lv), ref(n), ptr(v), ptr(x))
        elif kind == "f":
            lib.drmnf_(ptr(d), ctypes.byref(fx), ptr(iv), ref(liv), ref(lv), ref(n), ptr(v), ptr(x))
        elif bounded:
            lib.drmnhb_(ptr(b), ptr(d), ctypes.byref(fx), ptr(g), ptr(h), ptr(iv), ref(lh), ref(liv), ref(lv), ref(n),
                        ptr(v), ptr(x))
        else:
            lib.drmnh_(ptr(d), ctypes.byref(fx), ptr(g), ptr(h), ptr(iv), ref(lh), ref(liv), ref(lv), ref(n), ptr(v),
                       ptr(x))
        code = iv[0]
        run.add(np.array([code]), x)
        if code == 1 or (kind == "f" and code == 2):
            fx.value = rosen_f(x)
            run.add(np.array([fx.value]))
        elif code == 2 and kind != "f":
            g[:] = rosen_g(x)
            run.add(g)
            if kind == "h":
                h[:] = rosen_h(x)
        else:
            break
    run.add(iv[[0, 5, 29, 30]], x, d, v[[9]])
    return run.h.hexdigest(), (int(iv[30]), int(iv[5]), int(iv[29]), float(v[9]))


# exp and sin of a vector, each value the double nearest the exact one:
# NumPy's own (and libm's) differ in the last bit from one processor to
# another (NumPy takes AVX-512 paths where it can), and the hashes must not.
_ctx = decimal.Context(prec=40)


def exact_exp(a):
    return np.array([float(_ctx.exp(decimal.Decimal(float(v)))) for v in a])


def exact_sin(a):
    # sin by its series in 40 digits; the arguments here are small integers
    out = []
    for v in a:
        xv = decimal.Decimal(float(v))
        with decimal.localcontext(_ctx) as c:
            c.prec = 60
            pi = decimal.Decimal("3.14159265358979323846264338327950288419716939937510582097494")
            xv = xv - (xv / (2 * pi)).to_integral_value() * 2 * pi
            term, total, k = xv, xv, 1
            while abs(term) > decimal.Decimal(10) ** -58:
                term = -term * xv * xv / ((2 * k) * (2 * k + 1))
                total += term
                k += 1
        out.append(float(total))
    return np.array(out)


def expfit(lib, m):
    p = 2
    liv, lv = 82 + 4 * p, 105 + 2 * p * p + 20 * p
    iv = np.zeros(liv, np.int64)
    v = np.zeros(lv)
    x = np.array([1.0, 1.0])
    d = np.ones(p)
    b = np.array([-BIG, BIG, 0.5, BIG])
    t = np.arange(1, m + 1) / m * 5
    y = 2.5 * exact_exp(-1.3 * t) + 0.01 * exact_sin(np.arange(1, m + 1))
    r, dr, rd = np.zeros(m), np.zeros(2 * m), np.zeros(m)
    lib.divset_(ref(1), ptr(iv), ref(liv), ref(lv), ptr(v))
    n1, n2 = fint(1), fint(m)
    run = Run()
    while True:
        lib.drn2gb_(ptr(b), ptr(d), ptr(dr), ptr(iv), ref(liv), ref(lv), ref(m), ref(m), ctypes.byref(n1),
                    ctypes.byref(n2), ref(p), ptr(r), ptr(rd), ptr(v), ptr(x))
        code = iv[0]
        run.add(np.array([code]), x)
        if code in (1, -2):
            r[:] = x[0] * exact_exp(-x[1] * t) - y
            run.add(r)
        elif code == 2:
            e = exact_exp(-x[1] * t)
            dr[:m] = e
            dr[m:] = -x[0] * t * e
        else:
            break
    run.add(iv[[0, 5, 29, 30]], x, v[[9]])
    return run.h.hexdigest(), (int(iv[30]), int(iv[5]), int(iv[29]), float(v[9]))


S_PROBLEMS = {
    "S.nlminb.g.box.200": """
n <- 200
odd <- seq(1, n, by = 2)
even <- odd + 1
fr <- function(x) { cat(format(x, digits = 17), "\\n"); a <- x[even] - x[odd]^2; f <- sum(100 * a^2 + (1 - x[odd])^2); cat(format(f, digits = 17), "\\n"); f }
gr <- function(x) { a <- x[even] - x[odd]^2; g <- double(n); g[odd] <- -400 * x[odd] * a - 2 * (1 - x[odd]); g[even] <- 200 * a; g }
r <- nlminb(rep(c(-1.2, 1), n / 2), fr, gr, lower = -2, upper = 2, control = list(iter.max = 3000, eval.max = 5000))
cat(r$iterations, r$f.evaluations, r$g.evaluations, r$code, format(r$objective, digits = 17), format(r$parameters, digits = 17), "\\n")
""",
    "S.nlminb.g.bound.40": """
n <- 40
odd <- seq(1, n, by = 2)
even <- odd + 1
fr <- function(x) { cat(format(x, digits = 17), "\\n"); a <- x[even] - x[odd]^2; sum(100 * a^2 + (1 - x[odd])^2) }
gr <- function(x) { a <- x[even] - x[odd]^2; g <- double(n); g[odd] <- -400 * x[odd] * a - 2 * (1 - x[odd]); g[even] <- 200 * a; g }
r <- nlminb(rep(c(-1.2, 1), n / 2), fr, gr, lower = rep(c(-2, 1.5), n / 2), upper = rep(c(0.5, 3), n / 2))
cat(r$iterations, r$f.evaluations, r$g.evaluations, r$code, format(r$objective, digits = 17), format(r$parameters, digits = 17), "\\n")
""",
    "S.nlminb.f.unbounded.10": """
fr <- function(x) { cat(format(x, digits = 17), "\\n"); a <- x[c(2, 4, 6, 8, 10)] - x[c(1, 3, 5, 7, 9)]^2; sum(100 * a^2 + (1 - x[c(1, 3, 5, 7, 9)])^2) }
r <- nlminb(rep(c(-1.2, 1), 5), fr)
cat(r$iterations, r$f.evaluations, r$g.evaluations, r$code, format(r$objective, digits = 17), format(r$parameters, digits = 17), "\\n")
""",
    "S.nlminb.h.box.6": """
fr <- function(x) { cat(format(x, digits = 17), "\\n"); sum((x - c(1, 2, 3, 4, 5, 6))^4) + sum(x[-1] * x[-6]) }
gr <- function(x) { g <- 4 * (x - c(1, 2, 3, 4, 5, 6))^3; g[-1] <- g[-1] + x[-6]; g[-6] <- g[-6] + x[-1]; g }
hs <- function(x) { h <- matrix(0, 6, 6); q <- 12 * (x - c(1, 2, 3, 4, 5, 6))^2; for(i in 1:6) h[i, i] <- q[i]; for(i in 1:5) { h[i, i + 1] <- 1; h[i + 1, i] <- 1 }; h }
r <- nlminb(rep(0, 6), fr, gr, hs, lower = -1, upper = 4.5)
cat(r$iterations, r$f.evaluations, r$g.evaluations, r$code, format(r$objective, digits = 17), format(r$parameters, digits = 17), "\\n")
""",
    "S.nlregb": """
m <- 2000
x <- (1:m) / m * 5
y <- 2.5 * exp(-1.3 * x) + 0.01 * sin(1:m)
res <- function(p) { cat(format(p, digits = 17), "\\n"); p[1] * exp(-p[2] * x) - y }
jac <- function(p) { e <- exp(-p[2] * x); cbind(e, -p[1] * x * e) }
q <- nlregb(m, c(1, 1), res, jac)
cat(q$iterations, q$r.evaluations, q$j.evaluations, q$code, format(q$objective, digits = 17), format(q$parameters, digits = 17), "\\n")
q <- nlregb(m, c(1, 1), res, lower = c(0, 1.4))
cat(q$iterations, q$r.evaluations, q$j.evaluations, q$code, format(q$objective, digits = 17), format(q$parameters, digits = 17), "\\n")
""",
    "S.ms": """
d <- data.frame(x = (1:50) / 10)
d$y <- 3 * exp(-0.7 * d$x) + 0.05 * cos(1:50)
tr <- function(info, theta, grad, scale, flags, fv) cat(format(theta, digits = 17), format(info, digits = 17), "\\n")
f <- ms(~ (y - a * exp(-b * x))^2, d, start = list(a = 1, b = 0.1), trace = "tr")
cat(f$iterations, f$f.evaluations, f$code, format(f$value, digits = 17), format(f$parameters, digits = 17), "\\n")
g <- ms(~ (y - a * exp(-b * x))^2, d, start = list(a = 1, b = 0.1), trace = T)
cat(g$iterations, g$f.evaluations, g$code, format(g$value, digits = 17), format(g$parameters, digits = 17), "\\n")
""",
}


def s_runs(build):
    out = {}
    work = tempfile.mkdtemp(prefix="vorel_iterates.")
    try:
        env = dict(os.environ, VOREL_BUILD=build)
        for name, code in S_PROBLEMS.items():
            shutil.rmtree(os.path.join(work, ".Data"), ignore_errors=True)
            os.mkdir(os.path.join(work, ".Data"))
            p = subprocess.run([os.path.join(SRC, "scripts", "vorel")], input=code.encode(), cwd=work, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
            text = p.stdout
            last = text.decode(errors="replace").rstrip().splitlines()[-1] if text.strip() else ""
            out[name] = (hashlib.sha256(text).hexdigest(), last[:100])
    finally:
        shutil.rmtree(work)
    return out


def main():
    build = os.path.abspath(sys.argv[1])
    lib = ctypes.CDLL(os.path.join(build, "libVorel.so"))
    rows = {}
    for n in (10, 200, 500):
        rows["rosenbrock.g.box.%d" % n] = minimiser(lib, "g", n, -2.0, 2.0)
        rows["rosenbrock.g.unbounded.%d" % n] = minimiser(lib, "g", n, None, None)
    # bounds that hold at the solution: x2 >= 1.5 pins the even variables
    rows["rosenbrock.g.bound.200"] = minimiser(lib, "g", 200, np.tile([-2.0, 1.5], 100), np.tile([0.5, 3.0], 100))
    # the odd variables stop at 0.95 one after another
    rows["rosenbrock.g.upper.200"] = minimiser(lib, "g", 200, -2.0, np.tile([0.95, 2.0], 100))
    rows["rosenbrock.g.upper.60.start"] = minimiser(lib, "g", 60, -2.0, 0.9, start=np.tile([0.9, -1.0], 30))
    rows["rosenbrock.f.box.30"] = minimiser(lib, "f", 30, -2.0, 2.0)
    rows["rosenbrock.f.unbounded.30"] = minimiser(lib, "f", 30, None, None)
    rows["rosenbrock.h.box.30"] = minimiser(lib, "h", 30, -2.0, 0.8)
    rows["rosenbrock.h.unbounded.30"] = minimiser(lib, "h", 30, None, None)
    rows["expfit.nl2sol.10000"] = expfit(lib, 10000)
    rows.update(s_runs(build))
    lines = ["%s %s  %s" % (k, h, info) for k, (h, info) in rows.items()]
    for line in lines:
        print(line)
    if "--save" in sys.argv:
        with open(sys.argv[sys.argv.index("--save") + 1], "w") as f:
            f.write("\n".join(lines) + "\n")
    if "--check" in sys.argv:
        with open(sys.argv[sys.argv.index("--check") + 1]) as f:
            want = dict(line.split()[:2] for line in f if line.strip())
        bad = [k for k, (h, _) in rows.items() if want.get(k) != h]
        missing = [k for k in want if k not in rows]
        print("differ:", " ".join(bad + missing) if bad or missing else "none")
        sys.exit(1 if bad or missing else 0)


if __name__ == "__main__":
    main()
