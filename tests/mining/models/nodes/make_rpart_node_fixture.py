#!/usr/bin/python3
# Writes rpart_node_sklearn.txt: 1,200 rows (x1, x2, y) of which 40 miss
# x2, and what scikit-learn's regression trees (a black box) grow on the
# complete rows: of the whole data set, and of each chunk of 400 rows.
# For each tree: the complete-row count, the root's mean, and the leaves
# as (count, mean) pairs sorted by mean.  Run with Debian's python3:
#   /usr/bin/python3 make_rpart_node_fixture.py > rpart_node_sklearn.txt
import numpy as np
from sklearn.tree import DecisionTreeRegressor

rng = np.random.default_rng(20261221)
n = 1200
x1 = rng.uniform(0.0018, 10, n)
x2 = rng.uniform(0, 4, n)
y = 2.0 * (x1 > 5) + 0.5 * x2 + rng.normal(0, 0.3, n)
x2[rng.choice(n, 40, replace=False)] = np.nan


def emit(name, v):
    print(name, len(v), " ".join(repr(float(t)) for t in v))


def tree(rows):
    keep = rows[~np.isnan(x2[rows])]
    X = np.column_stack([x1[keep], x2[keep]])
    t = DecisionTreeRegressor(min_samples_split=20, min_samples_leaf=7, max_depth=3, random_state=0).fit(X, y[keep])
    s = t.tree_
    leaves = sorted((float(s.value[k][0][0]), int(s.n_node_samples[k])) for k in range(s.node_count)
                    if s.children_left[k] < 0)
    return len(keep), float(s.value[0][0][0]), leaves


emit("x1", x1)
emit("x2", x2)
emit("y", y)
for name, rows in [("all", np.arange(n))] + [("chunk%d" % c, np.arange(400 * c, 400 * c + 400)) for c in range(3)]:
    count, root, leaves = tree(rows)
    emit(name + "_root", [count, root])
    emit(name + "_leaf_counts", [c for _, c in leaves])
    emit(name + "_leaf_means", [m for m, _ in leaves])
