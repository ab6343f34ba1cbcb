#!/usr/bin/python3
"""NumPy's, SciPy's and statsmodels' sides of the classic-routine benchmarks
(Debian's /usr/bin/python3), on data made as bench/classic/main.cpp makes
them: 10^8 doubles summed by columns, 2000 points in 10 dimensions for the
distances and the average-linkage clustering, 10^4 scattered points
interpolated on a 200 x 200 grid, lowess on 10^5 points (span 0.1, 3
robustness steps, delta 0.01), and the robust STL decomposition of 600
monthly values.

    classic_timings.py [N [NAME ...]]   the best of N runs of each job named
    classic_timings.py --serve          one run per name read (../common/peer.py)
"""
import os
import sys

import numpy as np
from scipy.cluster.hierarchy import linkage
from scipy.interpolate import griddata
from scipy.spatial.distance import pdist

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer  # noqa: E402

rng = np.random.default_rng(11)
X = rng.standard_normal((10, 10**7))  # 10 columns of 10^7 (row-major: a column is contiguous)
P = rng.standard_normal((2000, 10))
d = pdist(P)
pts = rng.uniform(0, 1, (10000, 2))
z = np.sin(6 * pts[:, 0]) + np.cos(4 * pts[:, 1])
g = np.linspace(0, 1, 200)
gx, gy = np.meshgrid(g, g)
jobs = {
    "sum": lambda: X.sum(axis=1),
    "pdist": lambda: pdist(P),
    "linkage_average": lambda: linkage(d, "average"),
    "griddata_linear": lambda: griddata(pts, z, (gx, gy), method="linear"),
    "griddata_cubic": lambda: griddata(pts, z, (gx, gy), method="cubic"),
}
try:
    from statsmodels.nonparametric.smoothers_lowess import lowess
    from statsmodels.tsa.seasonal import STL
    n = 100000
    x = np.arange(n) / n
    y = np.sin(4 * np.pi * x) + 0.3 * rng.standard_normal(n)
    jobs["lowess"] = lambda: lowess(y, x, frac=0.1, it=3, delta=0.01, is_sorted=True)
    rs = np.random.default_rng(7)
    i = np.arange(600)
    s = 100 + 0.2 * i + 10 * np.sin(2 * np.pi * i / 12) + rs.standard_normal(600)
    jobs["stl"] = lambda: STL(s, period=12, seasonal=15, robust=True).fit()
except ImportError:
    pass
args = peer.argv()
peer.serve(jobs, int(args[0]) if args else 3, args[1:])
