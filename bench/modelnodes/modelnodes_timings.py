#!/usr/bin/python3
"""Times scikit-learn's KMeans and statsmodels' PHReg on the data of
bench/modelnodes/main.cpp (same formulas), single-threaded: a fit of 10
clusters to 10^6 rows of 10 columns, one start (k-means++), at most 10
iterations (best of three); a Cox fit with Efron ties to 10^6 rows, 10
covariates, 10 strata and 20 tied times each (one run).  Prints
"<name> <seconds>"."""
import os
for v in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[v] = "1"
import time
import warnings
warnings.simplefilter("ignore")

import numpy as np
from sklearn.cluster import KMeans
from statsmodels.duration.hazard_regression import PHReg

N, P, K, ITER = 1000000, 10, 10, 10


def data(n, p):
    k = np.arange(n, dtype=np.int64)[:, None]
    j = np.arange(p, dtype=np.int64)[None, :]
    return ((k * 7919 + j * 31) % 1009) / 1009.0 + ((k % 10) * (j + 1) % 7)


def best(f, rounds=3):
    t = 1e300
    for _ in range(rounds):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


X = data(N, P)
print("kmeans", best(lambda: KMeans(K, n_init=1, max_iter=ITER, random_state=0).fit(X)))


def cox_data(n, p):
    k = np.arange(n, dtype=np.int64)
    per = n // 10
    i = k % per
    strata = (k // per).astype(float)
    time = (20 - (i * 20) // per).astype(float)
    status = ((i % (per // 20)) >= (per // 100)).astype(float)
    j = np.arange(p, dtype=np.int64)[None, :]
    x = ((k[:, None] * 7919 + j * 31) % 1009) / 1009.0
    return x, time, status, strata


x, time_, status, strata = cox_data(N, 10)
t0 = time.perf_counter()
PHReg(time_, x, status=status, strata=strata, ties="efron").fit()
print("cox", time.perf_counter() - t0)
