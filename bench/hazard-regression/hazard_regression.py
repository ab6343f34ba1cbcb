# The reference side of bench/hazard-regression: statsmodels' PHReg (Cox
# proportional hazards) on the same simulated data, best of three fits.
# Arguments: data files written by the benchmark (time, status, x1, x2, x3
# per line); prints "phreg<n> <seconds>" for each.
import sys, time
import numpy as np
from statsmodels.duration.hazard_regression import PHReg

for path in sys.argv[1:]:
    d = np.loadtxt(path)
    t, s, X = d[:, 0], d[:, 1], d[:, 2:]
    best = 1e300
    for _ in range(3):
        t0 = time.perf_counter()
        PHReg(t, X, status=s).fit()
        best = min(best, time.perf_counter() - t0)
    print("phreg%d %.6f" % (len(t), best))
