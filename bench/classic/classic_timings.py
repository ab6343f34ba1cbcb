#!/usr/bin/python3
"""Times NumPy's and SciPy's counterparts of the classic-routine benchmarks.

Prints one line per measurement, "<name> <seconds>" (best of `reps` runs).
Called by bench/classic/main.cpp in the same run, with Debian's Python.
The data are made the same way as there: 10^8 doubles summed by columns,
2000 points in 10 dimensions for the distances and the average-linkage
clustering, 10^4 scattered points interpolated on a 200 x 200 grid, and
lowess on 10^5 points (span 0.1, 3 robustness steps, delta 0.01), and
the robust STL decomposition of 600 monthly values."""
import sys
import time

import numpy as np
from scipy.cluster.hierarchy import linkage
from scipy.interpolate import griddata
from scipy.spatial.distance import pdist


def best(f, reps):
    t = float("inf")
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


def main():
    reps = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    rng = np.random.default_rng(11)
    X = rng.standard_normal((10, 10**7))  # 10 columns of 10^7 (row-major: a column is contiguous)
    print("sum", best(lambda: X.sum(axis=1), reps))
    del X
    P = rng.standard_normal((2000, 10))
    print("pdist", best(lambda: pdist(P), reps))
    d = pdist(P)
    print("linkage_average", best(lambda: linkage(d, "average"), reps))
    pts = rng.uniform(0, 1, (10000, 2))
    z = np.sin(6 * pts[:, 0]) + np.cos(4 * pts[:, 1])
    g = np.linspace(0, 1, 200)
    gx, gy = np.meshgrid(g, g)
    print("griddata_linear", best(lambda: griddata(pts, z, (gx, gy), method="linear"), reps))
    print("griddata_cubic", best(lambda: griddata(pts, z, (gx, gy), method="cubic"), reps))
    from statsmodels.nonparametric.smoothers_lowess import lowess
    n = 100000
    x = np.arange(n) / n
    y = np.sin(4 * np.pi * x) + 0.3 * rng.standard_normal(n)
    print("lowess", best(lambda: lowess(y, x, frac=0.1, it=3, delta=0.01, is_sorted=True), reps))
    from statsmodels.tsa.seasonal import STL
    rs = np.random.default_rng(7)
    n = 600
    i = np.arange(n)
    s = 100 + 0.2 * i + 10 * np.sin(2 * np.pi * i / 12) + rs.standard_normal(n)
    print("stl", best(lambda: STL(s, period=12, seasonal=15, robust=True).fit(), reps))
    sys.stdout.flush()


main()
