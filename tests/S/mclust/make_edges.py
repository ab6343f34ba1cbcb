# Expected values of edges.S.  Model 4 without noise is Ward's method: the
# merge order is that of SciPy's Ward linkage (black box), and the
# criterion values are the reverse cumulative sums of the increments
#   n p (log(W_new + eta) - log(W_old + eta)) - 2 p (log(p n_union) + 1.5),
# W the total within-cluster sum of squares, eta = 1e-6 (six digits, unit
# scale), computed here in double precision.
import numpy as np
from scipy.cluster.hierarchy import linkage

def model4(x):
    x = np.asarray(x, float).reshape(len(x), -1)
    n, p = x.shape
    Z = linkage(x, method="ward")
    members = {i: [i] for i in range(n)}
    W, inc = 0.0, []
    ss = lambda idx: ((x[idx] - x[idx].mean(axis=0)) ** 2).sum()
    for k, (a, b, _, _) in enumerate(Z):
        a, b = int(a), int(b)
        u = members.pop(a) + members.pop(b)
        members[n + k] = u
        Wold = W
        W = sum(ss(m) for m in members.values())
        inc.append(n * p * (np.log(W + 1e-6) - np.log(Wold + 1e-6)) - 2 * p * (np.log(p * len(u)) + 1.5))
    # a cluster is named by its smallest observation (from 1)
    order = [sorted((min(members_at(Z, n, int(a))), min(members_at(Z, n, int(b))))) for a, b, _, _ in Z]
    return order, np.cumsum(inc[::-1])[::-1]

def members_at(Z, n, c):
    if c < n:
        return [c + 1]
    a, b = int(Z[c - n, 0]), int(Z[c - n, 1])
    return members_at(Z, n, a) + members_at(Z, n, b)

for x in ([0, 0.1, 5, 5.3, 11, 20], [[1, 2], [3, 5]], [[0, 0], [1, 0.2], [4, 4], [4.5, 3.6], [9, 1]]):
    order, crit = model4(x)
    print("pairs", order, "crit", [repr(float(c)) for c in crit])
