# Fixture maker for mclust_linkage_test.cpp (SciPy used as a black box).
# Expected merge pairs (our naming: smallest member index, 1-based) from
# SciPy's linkage on half squared Euclidean distances, and Ward's method.
import numpy as np
from scipy.cluster.hierarchy import linkage, fcluster
from scipy.spatial.distance import pdist
x = np.array([[0.11,4.27],[0.93,3.84],[2.47,0.52],[3.05,1.19],[5.61,6.63],[5.98,7.35],[7.44,2.08],[1.72,8.76],[9.31,5.14],[4.4,4.9]], dtype=np.float32).astype(float)
n = len(x)
def names(Z):
    mins = {i: i+1 for i in range(n)}
    out = []
    for k, row in enumerate(Z):
        a, b = int(row[0]), int(row[1])
        ma, mb = mins[a], mins[b]
        out += [min(ma, mb), max(ma, mb)]
        mins[n+k] = min(ma, mb)
    return out
d = 0.5 * pdist(x, 'sqeuclidean')
for m in ['weighted', 'average', 'complete', 'single']:
    print(m, names(linkage(d, m)))
print('ward', names(linkage(x, 'ward')))
Z = linkage(d, 'average')
print('fcluster3', list(fcluster(Z, 3, 'maxclust')))
# Ward on 40 points of two variables with three decimals (printed for the
# test), merge for merge; the smallest relative gap between successive merge
# heights shows there is no near-tie for single precision to flip.
rs = np.random.RandomState(42)
y = np.round(rs.uniform(0, 10, size=(40, 2)), 3)
print('ward40 data', ', '.join('%.3ff' % v for v in y.T.ravel()))
y = y.astype(np.float32).astype(float)
def names_n(Z, m):
    mins = {i: i+1 for i in range(m)}
    out = []
    for kk, row in enumerate(Z):
        a, b = int(row[0]), int(row[1])
        out += [min(mins[a], mins[b]), max(mins[a], mins[b])]
        mins[m+kk] = min(mins[a], mins[b])
    return out
Z = linkage(y, 'ward')
print('ward40', names_n(Z, 40))
gaps = np.diff(Z[:, 2])
print('smallest relative gap between merge heights', (gaps / Z[1:, 2]).min())
