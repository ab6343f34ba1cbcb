#!/usr/bin/python3
"""The Python counterparts of the loess and interpolation benchmarks.

    loess_timings.py [N [NAME ...]]   the best of N runs of each job named
    loess_timings.py --serve          one run per name read (../common/peer.py)

Called by bench/loess/main.cpp in the same run, with Debian's Python.  The
data are made the same way: lowess on 10^5 points (span 0.05, no robustness
steps), numpy.interp of 10^6 knots at 10^7 sorted points, and CubicSpline
(not-a-knot) through 10^6 knots evaluated at 10^6 points."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer


def main():
    args = peer.argv()
    reps = int(args[0]) if args else 3
    names = args[1:] or None
    rng = np.random.default_rng(7)
    jobs = {}
    n = 100000
    x1 = np.arange(n) / n
    y1 = np.sin(4 * np.pi * x1) + 0.3 * rng.standard_normal(n)
    try:
        from statsmodels.nonparametric.smoothers_lowess import lowess
        jobs["lowess"] = lambda: lowess(y1, x1, frac=0.05, it=0, delta=0.0)
    except ImportError:
        pass
    n, m = 10**6, 10**7
    x2 = np.arange(n) / n
    y2 = np.sin(10 * x2)
    xo2 = -0.05 + 1.1 * np.arange(m) / m
    jobs["interp"] = lambda: np.interp(xo2, x2, y2)
    try:
        from scipy.interpolate import CubicSpline
        x3 = np.arange(n) / n + 0.3 / n * rng.uniform(0, 1, n)
        y3 = np.sin(10 * x3)
        xo3 = np.arange(n) / n
        jobs["cubic_spline"] = lambda: CubicSpline(x3, y3)(xo3)
    except ImportError:
        pass
    peer.serve(jobs, reps, names)


if __name__ == "__main__":
    main()
