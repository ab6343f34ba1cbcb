#!/usr/bin/python3
# Writes grower_sklearn.txt: small data sets and what scikit-learn's
# decision trees (used as a black box) make of them.  Run with Debian's
# python3: /usr/bin/python3 make_grower_fixture.py > grower_sklearn.txt
import numpy as np
from sklearn.tree import DecisionTreeClassifier, DecisionTreeRegressor

rng = np.random.default_rng(20261219)
n = 60
X = rng.uniform(0, 10, size=(n, 2))
cls = np.where(X[:, 0] + rng.normal(0, 1.5, n) < 4, 1, np.where(X[:, 1] + rng.normal(0, 1.5, n) < 5, 2, 3))
reg = np.sin(X[:, 0]) + 0.3 * X[:, 1] + rng.normal(0, 0.2, n)

def emit(name, v):
    print(name, len(v), " ".join(repr(float(t)) for t in v))

emit("x1", X[:, 0])
emit("x2", X[:, 1])
emit("class", cls)
emit("reg", reg)
for crit in ("gini", "entropy"):
    t = DecisionTreeClassifier(criterion=crit, min_samples_split=10, min_samples_leaf=3, max_depth=4,
                               random_state=0).fit(X, cls)
    emit("pred_" + crit, t.predict(X))
    print("leaves_" + crit, t.get_n_leaves())
t = DecisionTreeRegressor(min_samples_split=10, min_samples_leaf=3, max_depth=5, random_state=0).fit(X, reg)
emit("pred_reg", t.predict(X))
print("leaves_reg", t.get_n_leaves())
path = t.cost_complexity_pruning_path(X, reg)
emit("ccp_alphas", path.ccp_alphas)
emit("ccp_impurities", path.impurities)
# The tree cut back at the fourth-largest complexity.
a = path.ccp_alphas[-4]
p = DecisionTreeRegressor(min_samples_split=10, min_samples_leaf=3, max_depth=5, random_state=0, ccp_alpha=a).fit(X, reg)
emit("pred_pruned", p.predict(X))
print("pruned_alpha", repr(float(a)), "leaves_pruned", p.get_n_leaves())
