# Writes rpart_sklearn.txt: the fitted tree_ arrays of three small
# scikit-learn trees (Gini and entropy classifiers, a regressor) and points
# with scikit-learn's own predictions.  Run with Debian's python3.
import numpy as np
from sklearn.tree import DecisionTreeClassifier, DecisionTreeRegressor

rng = np.random.default_rng(91)
X = rng.uniform(-2, 2, size=(120, 2))
yc = (X[:, 0] > 0).astype(int) + (X[:, 1] > 0.5).astype(int)
yc[rng.integers(0, 120, 15)] = rng.integers(0, 3, 15)
yr = np.sin(X[:, 0]) + 0.5 * X[:, 1] + rng.normal(0, 0.1, 120)
P = rng.uniform(-2, 2, size=(25, 2))

out = []
for kind, crit, model, y in [("class", 1, DecisionTreeClassifier(max_depth=3, criterion="gini", random_state=0), yc),
                              ("class", 2, DecisionTreeClassifier(max_depth=3, criterion="entropy", random_state=0), yc),
                              ("reg", 0, DecisionTreeRegressor(max_depth=3, random_state=0), yr)]:
    model.fit(X, y)
    t = model.tree_
    nc = t.value.shape[2] if kind == "class" else 0
    out.append("tree %s %d %d %d" % (kind, crit, t.node_count, nc))
    for i in range(t.node_count):
        vals = t.value[i, 0, :] if kind == "class" else t.value[i, :, 0]
        out.append(" ".join(["%d %d %d %.17g %d %.17g %.17g" % (t.children_left[i], t.children_right[i], t.feature[i],
                                                              t.threshold[i], t.n_node_samples[i],
                                                              t.weighted_n_node_samples[i], t.impurity[i])]
                            + ["%.17g" % v for v in vals]))
    pred = model.predict(P)
    out.append("points %d" % len(P))
    for p, v in zip(P, pred):
        out.append("%.17g %.17g %.17g" % (p[0], p[1], v + 1 if kind == "class" else v))
open("rpart_sklearn.txt", "w").write("\n".join(out) + "\n")
