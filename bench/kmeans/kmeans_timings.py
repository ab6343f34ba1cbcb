#!/usr/bin/python3
"""The scikit-learn side of bench/kmeans/main.cpp on data made by the same
formulas, single-threaded:

  membership  KMeans.predict with ten fixed centres on 10^6 rows x 20
  chunked     a Lloyd fit of those rows from the same centres, at most ten
              passes (the engine's iteration cap for each chunk)
  engine4     a Lloyd fit of 10^6 rows x 4 in five groups from five given
              centres (n_init = 1, tol = 0: to convergence)

Serves "<name> <seconds>" (bench/common/peer.py); with --inertia it prints
"inertia4 <value>" and "iterations4 <n>" of the engine4 fit instead."""
import os
import sys
for v in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[v] = "1"
import warnings
warnings.simplefilter("ignore")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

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


# Five overlapping groups in four columns: row k belongs to group k % 5,
# whose centre is (g, 2g mod 5, 3g mod 5, 4g mod 5) * 0.4, plus a spread of
# about one unit made by the same integer formula as above.
def data4(n):
    k = np.arange(n, dtype=np.int64)[:, None]
    j = np.arange(4, dtype=np.int64)[None, :]
    g = k % 5
    return ((g * (j + 1)) % 5) * 0.4 + ((k * 7919 + j * 31 + (k // 5) * 104729) % 1009) / 1009.0


def centres4():
    i = np.arange(5)[:, None]
    j = np.arange(4)[None, :]
    return ((i * 3 + j * 2) % 7) / 7.0 * 1.6


jobs = {}
cache = {}


def get(name, make):
    if name not in cache:
        cache[name] = make()
    return cache[name]


def membership():
    X = get("X", lambda: data(N, P))
    km = get("km", lambda: fitted(X))
    km.predict(X)


def fitted(X):
    km = KMeans(K, init=centres(K, P), n_init=1, max_iter=1).fit(X[:1000])
    km.cluster_centers_ = centres(K, P).copy()
    return km


def chunked():
    X = get("X", lambda: data(N, P))
    KMeans(K, init=centres(K, P), n_init=1, max_iter=ITER, tol=0, algorithm="lloyd").fit(X)


def engine4():
    X4 = get("X4", lambda: data4(N))
    return KMeans(5, init=centres4(), n_init=1, max_iter=1000, tol=0, algorithm="lloyd").fit(X4)


if "--inertia" in sys.argv:
    km = engine4()
    print("inertia4", repr(float(km.inertia_)))
    print("iterations4", km.n_iter_)
    sys.exit(0)

peer.serve({"membership": membership, "chunked": chunked, "engine4": engine4}, 3, peer.argv())
