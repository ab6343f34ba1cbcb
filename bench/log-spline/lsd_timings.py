#!/usr/bin/python3
"""Times the Python counterparts of the log-spline benchmark.

Reads the samples main.cpp wrote (values, then 64-bit types), fits SciPy's
gaussian_kde and statsmodels' KDEUnivariate (FFT, Gaussian kernel) to the
observations (the uncensored values; the kernel estimators take no
censoring) and evaluates them at the same 1,000 points: gaussian_kde its
density (its distribution function, integrate_box_1d, costs a pass over
the data per point), KDEUnivariate its tabulated density (its distribution function is
integrated numerically on demand, tens of seconds).  Prints
"<row>_<estimator> <seconds>" lines, best of `reps` runs."""
import sys
import time

import numpy as np


def best(f, reps):
    t = float("inf")
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


def main():
    d = sys.argv[1]
    reps = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    pts = -4 + 8.0 * np.arange(1000) / 999
    from scipy.stats import gaussian_kde
    try:
        from statsmodels.nonparametric.kde import KDEUnivariate
    except Exception:
        KDEUnivariate = None
    for row, n in (("exact1e4", 10000), ("exact1e5", 100000), ("censored1e4", 10000)):
        raw = np.fromfile(d + "/" + row + ".bin", dtype=np.uint8)
        x = raw[: 8 * n].view(np.float64)
        t = raw[8 * n:].view(np.int64)
        obs = x[t == 1] if row.startswith("censored") else x

        def kde():
            k = gaussian_kde(obs)
            return k(pts)

        print("%s_gaussian_kde %.6f" % (row, best(kde, reps)))
        if KDEUnivariate is not None:
            def sm():
                k = KDEUnivariate(obs)
                k.fit()
                return np.interp(pts, k.support, k.density)

            print("%s_KDEUnivariate %.6f" % (row, best(sm, reps)))


main()
