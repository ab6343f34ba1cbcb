#!/usr/bin/python3
"""One epoch of scikit-learn's MLPRegressor (a fresh fit with max_iter = 1)
on data of the shapes of bench/neunet/main.cpp (uniform inputs, smooth
targets), single-threaded.  Serves "<name> <seconds>" (bench/common/peer.py)."""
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

rows = 100000
rng = np.random.default_rng(1)
data = {}
shapes = {"mlp_20_50_1": (20, 50, 1), "mlp_100_100_10": (100, 100, 10)}


def epoch(name):
    nin, nh, nout = shapes[name]
    if name not in data:
        x = rng.random((rows, nin))
        s = np.stack([np.sin((o + 1) * x + np.arange(nin)).sum(axis=1) for o in range(nout)], axis=1)
        t = 1.0 / (1.0 + np.exp(-s / nin * 3))
        data[name] = (x, t.ravel() if nout == 1 else t)
    x, t = data[name]
    MLPRegressor(hidden_layer_sizes=(nh,), activation="logistic", max_iter=1, random_state=0).fit(x, t)


peer.serve({name: (lambda name=name: epoch(name)) for name in shapes}, 2, peer.argv())
