#!/usr/bin/python3
"""The peers of bench/modelnodes/main.cpp on data made by the same
formulas, single-threaded: scikit-learn's KMeans (10 clusters, 10^6 rows x
10, from the first ten rows, at most 10 iterations); statsmodels' PHReg
(Efron ties, 10^6 rows, 10 covariates, 10 strata of 20 tied times); NumPy's
fromfile of the same big-endian row file, corrcoef and eigh (prcomp/<n>) and statsmodels' binomial GLM fit
(glm/<n>) and scikit-learn's DecisionTreeRegressor with the tree grower's
stopping rules (treegrow/<n>) at n = 10^4, 10^5 and 10^6 rows.  Serves "<name> <seconds>"
(bench/common/peer.py)."""
import atexit
import os
import sys
import tempfile
for v in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[v] = "1"
import warnings
warnings.simplefilter("ignore")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

import numpy as np
import statsmodels.api as sm
from sklearn.cluster import KMeans
from sklearn.tree import DecisionTreeRegressor
from statsmodels.duration.hazard_regression import PHReg

N, P, K, ITER = 1000000, 10, 10, 10
cache = {}


def get(name, make):
    if name not in cache:
        cache[name] = make()
    return cache[name]


def data(n, p):
    k = np.arange(n, dtype=np.int64)[:, None]
    j = np.arange(p, dtype=np.int64)[None, :]
    return ((k * 7919 + j * 31) % 1009) / 1009.0 + ((k % 10) * (j + 1) % 7)


def kmeans():
    X = get("X", lambda: data(N, P))
    KMeans(K, init=X[:K].copy(), n_init=1, max_iter=ITER, algorithm="lloyd").fit(X)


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


def cox():
    x, time_, status, strata = get("cox", lambda: cox_data(N, 10))
    PHReg(time_, x, status=status, strata=strata, ties="efron").fit()


def pca_data(n):
    k = np.arange(n, dtype=np.int64)[:, None]
    j = np.arange(10, dtype=np.int64)[None, :]
    return ((k * 7919 + j * 31) % 1009) / 1009.0 + 0.5 * ((k * 104729 + (j // 2) * 17) % 1013) / 1013.0


def pca_file(n):
    # The rows as our node reads them: a file of big-endian doubles, row by
    # row, written once (untimed) under a unique name and removed at exit.
    fd, path = tempfile.mkstemp(prefix="vorel_bench_modelnodes_peer_")
    os.close(fd)
    atexit.register(os.unlink, path)
    pca_data(n).astype(">f8").tofile(path)
    return path


def prcomp(n):
    # Like for like: our node reads the rows from its backing file inside
    # its time, so NumPy reads the same bytes from a file inside its time
    # (fromfile of the big-endian doubles, the fastest of the ways tried:
    # converting them to host order first is slower).
    path = get(("pcafile", n), lambda: pca_file(n))
    X = np.fromfile(path, dtype=">f8").reshape(n, 10)
    np.linalg.eigh(np.corrcoef(X, rowvar=False))


def glm_data(n):
    k = np.arange(n, dtype=np.int64)
    j = np.arange(10, dtype=np.int64)[None, :]
    x = ((k[:, None] * 7919 + j * 31) % 1009) / 1009.0 + 0.1 * j
    u = ((k * 104729) % 1013) / 1013.0
    y = (u < 0.2 + 0.6 * x[:, 0]).astype(float)
    return np.column_stack([np.ones(n), x]), y


def glm(n):
    X, y = get(("glm", n), lambda: glm_data(n))
    sm.GLM(y, X, family=sm.families.Binomial()).fit()


def tree_data(n):
    k = np.arange(n, dtype=np.int64)
    j = np.arange(10, dtype=np.int64)[None, :]
    x = ((k[:, None] * 7919 + j * 31 + (k[:, None] // 1009) * 17) % 1009) / 1009.0
    y = np.sin(6 * x[:, 0]) + 2 * x[:, 1] * x[:, 1] + (x[:, 2] > 0.5) + 0.3 * (((k * 104729) % 1013) / 1013.0 - 0.5)
    return x, y


def treegrow(n):
    x, y = get(("tree", n), lambda: tree_data(n))
    DecisionTreeRegressor(min_samples_split=20, min_samples_leaf=10).fit(x, y)


jobs = {"kmeans": kmeans, "cox": cox}
for n in (10000, 100000, 1000000):
    jobs["prcomp/%d" % n] = lambda n=n: prcomp(n)
    jobs["glm/%d" % n] = lambda n=n: glm(n)
    jobs["treegrow/%d" % n] = lambda n=n: treegrow(n)
peer.serve(jobs, 3, peer.argv())
