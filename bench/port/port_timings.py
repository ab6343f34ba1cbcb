# Reference timings for the PORT benchmarks: SciPy's minimize (L-BFGS-B)
# on the extended Rosenbrock function in the box [-2, 2], and
# least_squares on an exponential fit.  Prints "name seconds" lines.
import sys
import time

import numpy as np
from scipy.optimize import least_squares, minimize

n = int(sys.argv[1]) if len(sys.argv) > 1 else 200
m = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
odd = np.arange(0, n, 2)
even = odd + 1


def fr(x):
    a = x[even] - x[odd] ** 2
    return np.sum(100 * a ** 2 + (1 - x[odd]) ** 2)


def gr(x):
    a = x[even] - x[odd] ** 2
    g = np.zeros(n)
    g[odd] = -400 * x[odd] * a - 2 * (1 - x[odd])
    g[even] = 200 * a
    return g


x0 = np.tile([-1.2, 1.0], n // 2)
best = 1e300
for _ in range(3):
    t0 = time.perf_counter()
    r = minimize(fr, x0, jac=gr, method="L-BFGS-B", bounds=[(-2, 2)] * n)
    best = min(best, time.perf_counter() - t0)
print("lbfgsb", best)
print("lbfgsb_nfev", r.nfev)

x = np.arange(1, m + 1) / m * 5
y = 2.5 * np.exp(-1.3 * x) + 0.01 * np.sin(np.arange(1, m + 1))


def res(p):
    return p[0] * np.exp(-p[1] * x) - y


def jac(p):
    e = np.exp(-p[1] * x)
    return np.column_stack([e, -p[0] * x * e])


best = 1e300
for _ in range(3):
    t0 = time.perf_counter()
    q = least_squares(res, [1.0, 1.0], jac=jac)
    best = min(best, time.perf_counter() - t0)
print("least_squares", best)
print("ls_nfev", q.nfev)
