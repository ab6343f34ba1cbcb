# The scikit-learn side of bench/neunetfit: one pass of partial_fit over
# 10^5 rows in chunks of 10^4 on a 20-10-1 MLPRegressor, and predict of
# 10^6 rows on a depth-10 DecisionTreeRegressor; prints "name seconds".
import sys
import time
import warnings

import numpy as np
from sklearn.neural_network import MLPRegressor
from sklearn.tree import DecisionTreeRegressor

rows = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
rng = np.random.default_rng(1)
x = rng.random((rows, 20))
t = 1.0 / (1.0 + np.exp(-np.sin(x + np.arange(20)).sum(axis=1) / 20 * 3))
best = float("inf")
for _ in range(2):
    m = MLPRegressor(hidden_layer_sizes=(10,), activation="logistic", solver="sgd", batch_size=10000,
                     random_state=0)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        t0 = time.perf_counter()
        for s in range(0, rows, 10000):
            m.partial_fit(x[s:s + 10000], t[s:s + 10000])
        best = min(best, time.perf_counter() - t0)
print("epoch", best)

xt = rng.random((10000, 10))
yt = np.sin(xt * 7).sum(axis=1)
tree = DecisionTreeRegressor(max_depth=10, random_state=0).fit(xt, yt)
xp = rng.random((1000000, 10))
best = float("inf")
for _ in range(3):
    t0 = time.perf_counter()
    tree.predict(xp)
    best = min(best, time.perf_counter() - t0)
print("treepredict", best)
