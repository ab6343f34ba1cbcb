#!/usr/bin/python3
"""Times NumPy's lstsq and cov, statsmodels' OLS and scikit-learn's
MinCovDet on the data of bench/mining-matrix/main.cpp (same formula),
single-threaded.  Prints "<name> <seconds>"."""
import os
for v in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[v] = "1"
import time
import warnings
warnings.simplefilter("ignore")

import numpy as np


def data(n, p):
    k = np.arange(n, dtype=np.int64)[:, None]
    j = np.arange(p, dtype=np.int64)[None, :]
    x = ((k * 7919 + j * 31) % 1009) / 1009.0 + j
    x[:, 1:] += 0.1 * ((k * 7919) % 1009) / 1009.0
    return x


def timed(name, f):
    t0 = time.perf_counter()
    f()
    print(name, time.perf_counter() - t0, flush=True)


n = 1000000
X = data(n, 50)
y = (np.arange(n, dtype=np.int64) * 104729 % 1013) / 1013.0
timed("lstsq", lambda: np.linalg.lstsq(X, y, rcond=None))
import statsmodels.api as sm
timed("OLS", lambda: sm.OLS(y, X).fit())
timed("cov", lambda: np.cov(X, rowvar=False))
del X
from sklearn.covariance import MinCovDet
Z = data(n, 10)
timed("MinCovDet", lambda: MinCovDet(random_state=0).fit(Z))
