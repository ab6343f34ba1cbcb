#!/usr/bin/python3
"""Times the Python counterparts of the loess and interpolation benchmarks.

Prints one line per measurement, "<name> <seconds>" (best of `reps` runs).
Called by bench/loess/main.cpp in the same run, with Debian's Python.  The
data are made the same way: lowess on 10^5 points (span 0.05, no robustness
steps), numpy.interp of 10^6 knots at 10^7 sorted points, and CubicSpline
(not-a-knot) through 10^6 knots evaluated at 10^6 points."""
import sys
import time

import numpy as np


def best(f, reps):
    t = float("inf")
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


def main():
    reps = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    rng = np.random.default_rng(7)
    try:
        from statsmodels.nonparametric.smoothers_lowess import lowess
        n = 100000
        x = np.arange(n) / n
        y = np.sin(4 * np.pi * x) + 0.3 * rng.standard_normal(n)
        print("lowess", best(lambda: lowess(y, x, frac=0.05, it=0, delta=0.0), 1))  # slow: one run
    except ImportError:
        pass
    n, m = 10**6, 10**7
    x = np.arange(n) / n
    y = np.sin(10 * x)
    xo = -0.05 + 1.1 * np.arange(m) / m
    print("interp", best(lambda: np.interp(xo, x, y), reps))
    try:
        from scipy.interpolate import CubicSpline
        x = np.arange(n) / n + 0.3 / n * rng.uniform(0, 1, n)
        y = np.sin(10 * x)
        xo = np.arange(n) / n
        print("cubic_spline", best(lambda: CubicSpline(x, y)(xo), reps))
    except ImportError:
        pass


if __name__ == "__main__":
    main()
