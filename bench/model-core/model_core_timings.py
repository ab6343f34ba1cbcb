#!/usr/bin/python3
"""The peers of bench/model-core/main.cpp, single-threaded, on data made by
the same formulas: patsy's dmatrix for the design matrix of 10^6 rows, and
one binomial-logit IRLS step with statsmodels' family objects on NumPy
arrays of 10^7 rows.  Serves "<name> <seconds>" (bench/common/peer.py)."""
import os
import sys
for v in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[v] = "1"
import warnings
warnings.simplefilter("ignore")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

import numpy as np
import pandas as pd
import patsy
import statsmodels.api as sm

n = 1000000
k = np.arange(n, dtype=np.int64)
frame = {}
for j in range(10):
    frame["x%d" % j] = ((k * 7919 + j * 31) % 1009) / 1009.0 + j
levels = ["L%d" % i for i in range(10)]
for f in range(3):
    frame["f%d" % f] = pd.Categorical.from_codes((k * 104729 + f * 13) % 10, levels)
frame = pd.DataFrame(frame)
formula = ("x0+x1+x2+x3+x4+x5+x6+x7+x8+x9+C(f0)+C(f1)+C(f2)"
           "+x0:x1+x2:C(f0)+C(f1):x3+x4:x5+C(f2):x6")


def design():
    patsy.dmatrix(formula, frame)


m = 10000000
i = np.arange(m, dtype=np.int64)
y0 = ((i * 7919) % 2).astype(float)
eta = ((i * 104729) % 1013) / 1013.0 * 6 - 3
family = sm.families.Binomial()


def irls():
    mu = family.link.inverse(eta)
    dmu = family.link.inverse_deriv(eta)
    z = eta + (y0 - mu) / dmu
    w = dmu * dmu / family.variance(mu)
    dev = family.deviance(y0, mu)
    return z, w, dev


peer.serve({"dmatrix": design, "irls": irls}, 3, peer.argv())
