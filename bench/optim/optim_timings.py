#!/usr/bin/python3
"""Reference timings for the optimisation benchmarks: SciPy's minimize on
Rosenbrock's function with Python objectives (BFGS with the gradient,
Nelder-Mead, L-BFGS-B with the gradient) repeated from (-1.2, 1) until at
least `evals` evaluations are made, and quad of exp(-x^2) over the line
`nquad` times.  Prints "name seconds_per_evaluation" lines and the peak
resident size in kilobytes ("peak_kb <kb>")."""
import math
import resource
import sys
import time

import numpy as np
from scipy.integrate import quad
from scipy.optimize import minimize

evals = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
nquad = int(sys.argv[2]) if len(sys.argv) > 2 else 10000


def fr(x):
    return 100 * (x[1] - x[0] ** 2) ** 2 + (1 - x[0]) ** 2


def grr(x):
    return np.array([-400 * x[0] * (x[1] - x[0] ** 2) - 2 * (1 - x[0]), 200 * (x[1] - x[0] ** 2)])


def run(method, jac):
    n = 0
    t0 = time.perf_counter()
    while n < evals:
        r = minimize(fr, [-1.2, 1.0], jac=jac, method=method)
        n += r.nfev + (r.njev if jac is not None else 0)
    return (time.perf_counter() - t0) / n


print("BFGS", run("BFGS", grr))
print("Nelder-Mead", run("Nelder-Mead", None))
print("L-BFGS-B", run("L-BFGS-B", grr))
calls = [0]


def g(x):
    calls[0] += 1
    return math.exp(-x * x)


t0 = time.perf_counter()
for _ in range(nquad):
    quad(g, -math.inf, math.inf)
t = time.perf_counter() - t0
print("quad", t / calls[0])
print("quad_call", t / nquad)
print("peak_kb", resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
