# One epoch of scikit-learn's MLPRegressor on data of the benchmark's
# shapes (uniform inputs, smooth targets); prints "name seconds" lines.
import sys
import time
import warnings

import numpy as np
from sklearn.neural_network import MLPRegressor

rows = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
rng = np.random.default_rng(1)
for name, nin, nh, nout in (("mlp_20_50_1", 20, 50, 1), ("mlp_100_100_10", 100, 100, 10)):
    x = rng.random((rows, nin))
    s = np.stack([np.sin((o + 1) * x + np.arange(nin)).sum(axis=1) for o in range(nout)], axis=1)
    t = 1.0 / (1.0 + np.exp(-s / nin * 3))
    if nout == 1:
        t = t.ravel()
    best = float("inf")
    for _ in range(2):
        m = MLPRegressor(hidden_layer_sizes=(nh,), activation="logistic", max_iter=1, random_state=0)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            t0 = time.perf_counter()
            m.fit(x, t)
            best = min(best, time.perf_counter() - t0)
    print(name, best)
