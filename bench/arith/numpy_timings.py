#!/usr/bin/python3
# NumPy timings of the arithmetic benchmarks, best of N runs, one line per
# operation: "<name> <seconds>".  Run with Debian's /usr/bin/python3.
import sys, time
import numpy as np

reps = int(sys.argv[1]) if len(sys.argv) > 1 else 5
n = 10_000_000
rng = np.random.default_rng(1)
x = rng.random(n) + 0.5
y = rng.random(n) + 0.5

def best(f):
    t = 1e300
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t

print("add", best(lambda: x + y))
print("times2", best(lambda: x * 2))
print("sqrt", best(lambda: np.sqrt(x)))
print("sum", best(lambda: np.sum(x)))
print("cumsum", best(lambda: np.cumsum(x)))
