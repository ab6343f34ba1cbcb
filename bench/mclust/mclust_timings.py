#!/usr/bin/python3
"""Times SciPy's linkage for the model-based agglomeration benchmark,
single-threaded: Ward's method on the data and group average on half
squared Euclidean distances (pdist included), n = 1000, 2000 and 5000, p = 3.
Prints "<name> <seconds>" (best of `reps`).  Called by bench/mclust/main.cpp
in the same run, with Debian's Python; the data follow the formula there."""
import os
for v in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[v] = "1"
import sys
import time

import numpy as np
from scipy.cluster.hierarchy import linkage
from scipy.spatial.distance import pdist


def best(f, reps):
    t = float("inf")
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


def data(n, p):
    # x(k, j) = frac(sin(12.9898 k + 78.233 j) 43758.5453), the formula of main.cpp
    k = np.arange(n)[:, None]
    j = np.arange(p)[None, :]
    v = np.sin(12.9898 * k + 78.233 * j) * 43758.5453
    return (v - np.floor(v)).astype(np.float32).astype(float)


def main():
    reps = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    for n in (1000, 2000, 5000):
        x = data(n, 3)
        print("ward_%d" % n, best(lambda: linkage(x, "ward"), reps))
        print("average_%d" % n, best(lambda: linkage(0.5 * pdist(x, "sqeuclidean"), "average"), reps))


main()
