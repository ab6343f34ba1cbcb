#!/usr/bin/python3
"""The scikit-learn side of bench/neunetfit, single-threaded: one pass of
partial_fit over 10^5 rows in chunks of 10^4 on a fresh 20-10-1
MLPRegressor ("epoch"), and predict of 10^6 rows on a depth-10
DecisionTreeRegressor ("treepredict").  Serves "<name> <seconds>"
(bench/common/peer.py)."""
import os
import sys
for v in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[v] = "1"
import warnings
warnings.simplefilter("ignore")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

import numpy as np
from sklearn.neural_network import MLPRegressor
from sklearn.tree import DecisionTreeRegressor

args = peer.argv()
rows = int(args[0]) if args else 100000
rng = np.random.default_rng(1)
x = rng.random((rows, 20))
t = 1.0 / (1.0 + np.exp(-np.sin(x + np.arange(20)).sum(axis=1) / 20 * 3))
xt = rng.random((10000, 10))
yt = np.sin(xt * 7).sum(axis=1)
tree = DecisionTreeRegressor(max_depth=10, random_state=0).fit(xt, yt)
xp = rng.random((1000000, 10))


def epoch():
    m = MLPRegressor(hidden_layer_sizes=(10,), activation="logistic", solver="sgd", batch_size=10000, random_state=0)
    for s in range(0, rows, 10000):
        m.partial_fit(x[s:s + 10000], t[s:s + 10000])


peer.serve({"epoch": epoch, "treepredict": lambda: tree.predict(xp)}, 3, peer.argv()[1:])
