# Reference timings for the tree and variance-components benchmarks:
# scikit-learn's DecisionTreeRegressor / DecisionTreeClassifier with the same
# minimum sizes on the same data (read from the files the benchmark writes),
# and statsmodels' MixedLM (reml=False) on two crossed random factors.
# Prints "name seconds" lines.
import sys
import time
import warnings

import numpy as np

warnings.simplefilter("ignore")
d = sys.argv[1]
minsize, mincut = int(sys.argv[2]), int(sys.argv[3])


def best(f, reps=3):
    t = 1e300
    for _ in range(reps):
        t0 = time.perf_counter()
        r = f()
        t = min(t, time.perf_counter() - t0)
    return t, r


from sklearn.tree import DecisionTreeClassifier, DecisionTreeRegressor

X = np.fromfile(d + "/reg_x.bin").reshape(10, -1).T
y = np.fromfile(d + "/reg_y.bin")
t, m = best(lambda: DecisionTreeRegressor(min_samples_split=minsize, min_samples_leaf=mincut).fit(X, y))
print("sk_reg", t)
print("sk_reg_nodes", m.tree_.node_count)
Xc = np.fromfile(d + "/cls_x.bin").reshape(4, -1).T
yc = np.fromfile(d + "/cls_y.bin")
t, m = best(lambda: DecisionTreeClassifier(criterion="entropy", min_samples_split=minsize,
                                            min_samples_leaf=mincut).fit(Xc, yc))
print("sk_cls", t)
print("sk_cls_nodes", m.tree_.node_count)

import pandas as pd
import statsmodels.api as sm

v = np.fromfile(d + "/vc.bin").reshape(3, -1)
df = pd.DataFrame(dict(y=v[0], a=v[1].astype(int), b=v[2].astype(int), g=1))
t, r = best(lambda: sm.MixedLM.from_formula("y ~ 1", groups="g", re_formula="0",
                                            vc_formula={"a": "0+C(a)", "b": "0+C(b)"},
                                            data=df).fit(reml=False), reps=1)
print("sm_vc", t)
print("sm_vc_sa", r.vcomp[0])
print("sm_vc_sb", r.vcomp[1])
print("sm_vc_s", r.scale)
