#!/usr/bin/python3
"""Times scikit-learn's predict / predict_proba on the data of
bench/scoring/main.cpp (same formula), single-threaded, for estimators
with the parameters the benchmark gives its scoring models: linear and
logistic regression, k-means with fixed centres, and a ten-tree regression
forest, which it fits and writes to FOREST_PREFIX<p>.txt for the benchmark
to score with the same trees (job "setup", asked for first).  Serves
"<name> <seconds>" (bench/common/peer.py).

  scoring_timings.py FOREST_PREFIX"""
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
from sklearn.ensemble import RandomForestRegressor
from sklearn.linear_model import LinearRegression, LogisticRegression


def data(n, p):
    k = np.arange(n, dtype=np.int64)[:, None]
    j = np.arange(p, dtype=np.int64)[None, :]
    return ((k * 7919 + j * 31) % 1009) / 1009.0 + 0.01 * j


def coefficients(p):  # intercept first, as the benchmark's formula
    return np.array([((i * 37) % 17 - 8) / 40.0 for i in range(p + 1)])


def centres(k, p):
    i = np.arange(k)[:, None]
    j = np.arange(p)[None, :]
    return ((i * 13 + j * 7) % 11) / 11.0 + 0.01 * j


prefix = peer.argv()[0]
n = 1000000
models = {}


def setup():
    for p in (10, 100):
        X = data(n, p)
        b = coefficients(p)
        lin = LinearRegression()
        lin.coef_, lin.intercept_ = b[1:], b[0]
        lin.n_features_in_ = p
        log = LogisticRegression()
        log.coef_, log.intercept_, log.classes_ = b[1:][None, :], np.array([b[0]]), np.array([0, 1])
        log.n_features_in_ = p
        km = KMeans(n_clusters=8, n_init=1, init=centres(8, p), max_iter=1).fit(X[:1000])
        km.cluster_centers_ = centres(8, p)
        y = np.sin(X[:, 0] * 6) + X[:, p // 2] ** 2
        forest = RandomForestRegressor(n_estimators=10, max_depth=10, random_state=0, n_jobs=1).fit(X[:20000],
                                                                                                    y[:20000])
        models[p] = (X, lin, log, km, forest)
        with open("%s%d.txt" % (prefix, p), "w") as f:
            f.write("%d %d\n" % (p, len(forest.estimators_)))
            for est in forest.estimators_:
                t = est.tree_
                rows = []
                stack = [(0, 1)]  # sklearn node, node id (children of a: 2a left, 2a + 1 right)
                while stack:
                    node, ident = stack.pop()
                    leaf = t.children_left[node] < 0
                    rows.append((ident, -1 if leaf else t.feature[node], repr(float(t.threshold[node])),
                                 repr(float(t.value[node].ravel()[0]))))
                    if not leaf:
                        stack.append((t.children_left[node], 2 * ident))
                        stack.append((t.children_right[node], 2 * ident + 1))
                f.write("%d\n" % len(rows))
                for r in rows:
                    f.write("%d %d %s %s\n" % r)
        # the forest's own predictions of every row (little-endian doubles),
        # for the benchmark to check
        forest.predict(X).astype("<f8").tofile("%s%d.check.bin" % (prefix, p))


jobs = {"setup": setup}
for p in (10, 100):
    jobs["linear%d" % p] = lambda p=p: models[p][1].predict(models[p][0])
    jobs["logistic%d" % p] = lambda p=p: models[p][2].predict_proba(models[p][0])
    jobs["kmeans%d" % p] = lambda p=p: models[p][3].predict(models[p][0])
    jobs["forest%d" % p] = lambda p=p: models[p][4].predict(models[p][0])
peer.serve(jobs, 3, ["setup"] + [k for k in jobs if k != "setup"])
