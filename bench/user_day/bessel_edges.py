#!/usr/bin/python3
"""besselI/J/K/Y against mpmath (40 digits) over a grid of arguments and
orders, plain and exponentially scaled; prints every value whose relative
error exceeds 1e-13 (absolute error near a zero of J or Y, scaled by the
local amplitude) and the worst error of each kind.

    /usr/bin/python3 bench/user_day/bessel_edges.py [build-dir]
"""
import math
import os
import subprocess
import sys
import tempfile

import mpmath as mp

mp.mp.dps = 40
here = os.path.dirname(os.path.abspath(__file__))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "build")
XS = [1e-300, 1e-100, 1e-10, 1e-3, 0.1, 1, 2, 2.5, 7.3, 10, 30, 99.5, 700, 1e3, 1e4, 1e5]
NUS = [0, 0.3, 0.5, 1, 2.5, 10, 30.7, 100, 1000]
fn = {"I": mp.besseli, "J": mp.besselj, "K": mp.besselk, "Y": mp.bessely}
cases = []
for k in "IJKY":
    for x in XS:
        for nu in NUS:
            for sc in ([False, True] if k in "IK" else [False]):
                cases.append((k, x, nu, sc))


def ref(k, x, nu, sc):
    x = mp.mpf(x)
    v = fn[k](nu, x)
    if sc:
        v = v * (mp.exp(-x) if k == "I" else mp.exp(x))
    # amplitude for the oscillating kinds: the envelope sqrt(2/(pi x)) or the
    # size of J and Y at x = nu
    amp = abs(v)
    if k in "JY" and x > nu:
        amp = max(amp, mp.sqrt(2 / (mp.pi * x)) * (abs(mp.besselj(nu, x)) + abs(mp.bessely(nu, x))) / 2 / mp.sqrt(2 / (mp.pi * x)) * mp.sqrt(2 / (mp.pi * x)))
        amp = max(amp, mp.sqrt(mp.besselj(nu, x) ** 2 + mp.bessely(nu, x) ** 2))
    return v, amp


lines = []
for i, (k, x, nu, sc) in enumerate(cases):
    sca = ", T" if sc else ""
    lines.append(f'cat("@@", {i}, sprintf("%.17g", bessel{k}({x!r}, {nu!r}{sca})), "\\n")')
with tempfile.TemporaryDirectory() as d:
    out = subprocess.run([os.path.join(here, "..", "..", "scripts", "vorel")], input="\n".join(lines) + "\n",
                         capture_output=True, text=True, cwd=d, timeout=300,
                         env=dict(os.environ, VOREL_BUILD=os.path.abspath(build))).stdout
got = {}
for line in out.splitlines():
    if line.startswith("@@ "):
        p = line.split()
        got[int(p[1])] = p[2]
worst = {}
for i, (k, x, nu, sc) in enumerate(cases):
    g = got.get(i)
    try:
        v, amp = ref(k, x, nu, sc)
    except (ValueError, mp.libmp.NoConvergence):
        continue  # beyond mpmath's series
    name = f"bessel{k}({x!r}, {nu!r}{', T' if sc else ''})"
    try:
        vf = float(v)
    except OverflowError:
        vf = math.inf if v > 0 else -math.inf
    if g is None:
        print("NO RESULT", name)
        continue
    gv = float(g.replace("Inf", "inf"))
    if math.isnan(gv) or math.isinf(gv) or math.isinf(vf) or abs(vf) < 1e-307:
        if not (gv == vf or (abs(vf) < 1e-307 and gv == 0)):
            print(f"EDGE  {name}  got {g}  want {mp.nstr(v, 17)}")
        continue
    e = float(abs(mp.mpf(gv) - v) / amp) if amp != 0 else 0.0
    key = k + (".scaled" if sc else "")
    if e > worst.get(key, (0, ""))[0]:
        worst[key] = (e, name)
    if e > 1e-13:
        print(f"FLAG {e:.2e}  {name}  got {g}  want {mp.nstr(v, 17)}")
for key, (e, name) in sorted(worst.items()):
    print(f"  worst {key:10s} {e:.2e}  {name}")
