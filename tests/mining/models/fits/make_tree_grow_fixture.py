#!/usr/bin/python3
# Writes tree_grow_sklearn.txt: small data sets and the trees scikit-learn
# (used as a black box) grows on them, node by node in depth-first order.
# Run with Debian's python3:
#   /usr/bin/python3 make_tree_grow_fixture.py > tree_grow_sklearn.txt
import math
import numpy as np
from sklearn.tree import DecisionTreeClassifier, DecisionTreeRegressor

rng = np.random.default_rng(93)
n = 80
# The trees work on single-precision predictors: give them values that are exact there.
X = rng.uniform(0, 10, size=(n, 2)).astype(np.float32).astype(np.float64)
cls = np.where(X[:, 0] + rng.normal(0, 1.5, n) < 4, 1, np.where(X[:, 1] + rng.normal(0, 1.5, n) < 5, 2, 3))
reg = np.sin(X[:, 0]) + 0.3 * X[:, 1] + rng.normal(0, 0.2, n)
w = rng.integers(1, 4, n).astype(float)

def emit(name, v):
    print(name, len(v), " ".join(repr(float(t)) for t in v))

emit("x1", X[:, 0])
emit("x2", X[:, 1])
emit("class", cls)
emit("reg", reg)
emit("w", w)

def tree(name, model, y, weights, classification):
    model.fit(X, y, sample_weight=weights)
    t = model.tree_
    numbers = {0: 1}
    order = []
    stack = [0]
    while stack:  # preorder, left first: the order scikit-learn numbers nodes in
        i = stack.pop()
        order.append(i)
        if t.children_left[i] >= 0:
            numbers[t.children_left[i]] = 2 * numbers[i]
            numbers[t.children_right[i]] = 2 * numbers[i] + 1
            stack.append(t.children_right[i])
            stack.append(t.children_left[i])
    assert order == list(range(t.node_count))
    W = t.weighted_n_node_samples
    if classification:
        dev = t.impurity * W * 2 * math.log(2)  # entropy in bits to -2 sum w_c log(w_c / W)
        val = [1 + int(np.argmax(t.value[i][0])) for i in order]
        prob = [p for i in order for p in t.value[i][0] / t.value[i][0].sum()]
        emit(name + "_prob", prob)
    else:
        dev = t.impurity * W
        val = [t.value[i][0][0] for i in order]
    emit(name + "_nodes", [numbers[i] for i in order])
    emit(name + "_vars", [t.feature[i] + 1 if t.children_left[i] >= 0 else 0 for i in order])
    emit(name + "_cuts", [t.threshold[i] if t.children_left[i] >= 0 else 0 for i in order])
    emit(name + "_counts", [t.n_node_samples[i] for i in order])
    emit(name + "_dev", [dev[i] for i in order])
    emit(name + "_yval", val)
    emit(name + "_where", model.apply(X) + 1)

tree("reg", DecisionTreeRegressor(min_samples_split=10, min_samples_leaf=3, random_state=0), reg, None, False)
tree("wreg", DecisionTreeRegressor(min_samples_split=10, min_samples_leaf=3, random_state=0), reg, w, False)
tree("cls", DecisionTreeClassifier(criterion="entropy", min_samples_split=20, min_samples_leaf=5, random_state=0),
     cls, None, True)
tree("wcls", DecisionTreeClassifier(criterion="entropy", min_samples_split=20, min_samples_leaf=5, random_state=0),
     cls, w, True)
