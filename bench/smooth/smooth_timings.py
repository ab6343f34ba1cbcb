#!/usr/bin/python3
"""Times the Python counterpart of the smoothing benchmark: SciPy's
make_smoothing_spline with its own GCV choice of lambda on 10^5 points
(y = sin(4 pi i/n) + noise).  SciPy's GCV refuses x = i/n at this size
("the problem is ill-posed"), so it is given x = i, the same problem up to
the scale of lambda; its GCV takes tens of seconds, hence one run.  Also
statsmodels' GLMGam with two penalised cubic B-spline terms (12 basis
functions each, fixed penalty) on 10^5 points, the counterpart of gam.  Prints "<name> <seconds>" (best of
`reps` runs); called by bench/smooth/main.cpp in the same run."""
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
    reps = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    rng = np.random.default_rng(7)
    try:
        from scipy.interpolate import make_smoothing_spline
        n = 100000
        x = np.arange(n, dtype=float)
        y = np.sin(4 * np.pi * x / n) + 0.3 * rng.standard_normal(n)
        print("smoothing_spline", best(lambda: make_smoothing_spline(x, y), reps))
    except ImportError:
        pass
    try:
        from statsmodels.gam.api import GLMGam, BSplines
        n = 100000
        i = np.arange(1, n + 1)
        x1 = i / n
        x2 = np.sin(i)
        y = np.sin(4 * x1) + x2 ** 2 + 0.1 * np.cos(7 * i)

        def gam():
            bs = BSplines(np.column_stack([x1, x2]), df=[12, 12], degree=[3, 3])
            GLMGam(y, smoother=bs, alpha=[1.0, 1.0]).fit()
        print("gam", best(gam, reps))
    except ImportError:
        pass


main()
