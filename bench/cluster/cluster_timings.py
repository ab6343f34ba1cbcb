#!/usr/bin/python3
"""Times NumPy's, SciPy's and scikit-learn's counterparts of the cluster
benchmarks, single-threaded.  Prints "<name> <seconds>" (best of `reps`).
Called by bench/cluster/main.cpp in the same run, with Debian's Python.
The data are made by the same formulas as there, so both sides see the
same numbers: covariance of 10^6 x 50, k-means of 10^5 x 10 with 20
clusters from the same starting centres, average linkage of 1000, 2000 and
5000 points."""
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


def data(n, p, a, b):
    # x(k, j) = ((k * a + j * b) mod 1009) / 1009 + j, the formula of main.cpp
    k = np.arange(n)[:, None]
    j = np.arange(p)[None, :]
    return ((k * a + j * b) % 1009) / 1009.0 + j


def blobs(n, p, k):
    x = data(n, p, 7919, 104729)
    x += 5.0 * ((np.arange(n) % k)[:, None] * (np.arange(p)[None, :] + 1) % 7)
    return x


def main():
    reps = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    X = data(10**6, 50, 7919, 31)
    print("cov", best(lambda: np.cov(X, rowvar=False), reps))
    del X
    from sklearn.cluster import KMeans
    K = blobs(10**5, 10, 20)
    init = K[:20 * 977:977].copy()
    km = KMeans(n_clusters=20, init=init, n_init=1, max_iter=300, algorithm="lloyd")
    print("kmeans", best(lambda: km.fit(K), reps))
    for n in (1000, 2000, 5000):
        d = pdist(data(n, 5, 7919, 31))
        print("linkage_%d" % n, best(lambda: linkage(d, "average"), reps))


main()
