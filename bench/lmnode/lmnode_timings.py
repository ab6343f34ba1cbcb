#!/usr/bin/python3
"""The peers of bench/lmnode/main.cpp on data made by the same formulas,
single-threaded: numpy.linalg.lstsq at p = 10 and 50 (with an intercept
column), and one IRLS iteration of statsmodels' binomial GLM at p = 20.
Serves "<name> <seconds>" (bench/common/peer.py)."""
import os
import sys
for v in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[v] = "1"
import warnings
warnings.simplefilter("ignore")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

import numpy as np
import statsmodels.api as sm

n = 1000000
k = np.arange(n, dtype=np.int64)


def design(p):
    j = np.arange(p, dtype=np.int64)[None, :]
    x = ((k[:, None] * 7919 + j * 31) % 1009) / 1009.0 + 0.1 * j
    return np.column_stack([np.ones(n), x])


data = {}


def lstsq(p):
    if p not in data:
        X = design(p)
        w = (np.arange(p) % 3 - 1).astype(float)
        y = X[:, 1:] @ w + ((k * 104729) % 1013) / 1013.0
        data[p] = (X, y)
    X, y = data[p]
    np.linalg.lstsq(X, y, rcond=None)


X20 = design(20)
yb = (((k * 2654435761) >> 7) % 2).astype(float)


def glm20():
    sm.GLM(yb, X20, family=sm.families.Binomial()).fit(maxiter=1)


peer.serve({"lstsq10": lambda: lstsq(10), "lstsq50": lambda: lstsq(50), "glm20": glm20}, 3, peer.argv())
