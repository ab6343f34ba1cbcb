#!/usr/bin/python3
"""Times scikit-learn's KMeans on the data of bench/kmeans/main.cpp (same
formula), single-threaded: predict with ten fixed centres on 10^6 rows of
20 columns, and a Lloyd fit from the same centres with the benchmark's
iteration cap.  Prints "<name> <seconds>" (best of three)."""
import os
for v in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[v] = "1"
import time
import warnings
warnings.simplefilter("ignore")

import numpy as np
from sklearn.cluster import KMeans

N, P, K, ITER = 1000000, 20, 10, 10


def data(n, p):
    k = np.arange(n, dtype=np.int64)[:, None]
    j = np.arange(p, dtype=np.int64)[None, :]
    return ((k * 7919 + j * 31) % 1009) / 1009.0 + 0.01 * j


def centres(k, p):
    i = np.arange(k)[:, None]
    j = np.arange(p)[None, :]
    return ((i * 13 + j * 7) % 11) / 11.0 + 0.01 * j


def best(f, rounds=3):
    t = 1e300
    for _ in range(rounds):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


X = data(N, P)
C = centres(K, P)
km = KMeans(K, init=C, n_init=1, max_iter=1).fit(X[:1000])
km.cluster_centers_ = C.copy()
print("membership", best(lambda: km.predict(X)))
print("engine", best(lambda: KMeans(K, init=C, n_init=1, max_iter=ITER, tol=0, algorithm="lloyd").fit(X)))
