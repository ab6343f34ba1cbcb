# Reference timings for the model benchmarks: patsy's dmatrix on the same
# design as model.matrix(y ~ f * x), and SciPy's curve_fit on the same
# exponential model as nls.  Prints "name seconds" lines.
import sys
import time

import numpy as np
import pandas as pd
import patsy
from scipy.optimize import curve_fit

model = lambda t, a, b: a * np.exp(-b * t)


def nls_data(m):
    xs = np.arange(1, m + 1) / m * 5
    return xs, 2.5 * np.exp(-1.3 * xs) + 0.01 * np.sin(np.arange(1, m + 1))


# "--first M": in this fresh process, the data made, the time of its first
# curve_fit alone (the bench starts one such process a round, in turns with
# the S side's fresh sessions).
if len(sys.argv) > 2 and sys.argv[1] == "--first":
    xs, ys = nls_data(int(sys.argv[2]))
    t0 = time.perf_counter()
    curve_fit(model, xs, ys, p0=[1.0, 1.0])
    print("curve_fit_first", time.perf_counter() - t0)
    sys.exit(0)

n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
m = int(sys.argv[2]) if len(sys.argv) > 2 else 100000

i = np.arange(1, n + 1)
f = pd.Categorical(["l%d" % k for k in (i * 37) % 100 + 1], categories=["l%d" % k for k in range(1, 101)])
x = (i % 1000) / 1000.0
d = pd.DataFrame({"y": x, "f": f, "x": x})
# The first run is timed apart: like the S side, which runs in a fresh
# session each time, it touches its output's memory for the first time.
times = []
for _ in range(3):
    t0 = time.perf_counter()
    mat = patsy.dmatrix("f * x", d, return_type="matrix")
    times.append(time.perf_counter() - t0)
    del mat
print("dmatrix", times[0])
print("dmatrix_warm", min(times[1:]))

xs, ys = nls_data(m)
best = 1e300
for _ in range(3):
    t0 = time.perf_counter()
    curve_fit(model, xs, ys, p0=[1.0, 1.0])
    best = min(best, time.perf_counter() - t0)
print("curve_fit", best)
# warm: the mean of ten fits, best of five rounds
best = 1e300
for _ in range(5):
    t0 = time.perf_counter()
    for _ in range(10):
        curve_fit(model, xs, ys, p0=[1.0, 1.0])
    best = min(best, (time.perf_counter() - t0) / 10)
print("curve_fit_warm", best)
# the model's evaluations in one fit, the shape check before the
# iterations included
calls = [0]


def counted(t, a, b):
    calls[0] += 1
    return a * np.exp(-b * t)


curve_fit(counted, xs, ys, p0=[1.0, 1.0])
print("curve_fit_calls", calls[0])
