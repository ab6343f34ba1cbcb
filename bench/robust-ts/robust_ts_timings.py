"""Reference timings for the robust time-series benchmarks: statsmodels'
SARIMAX smoothing of an AR(4) plus measurement error on 10^5 points, and
statsmodels' Factor(method='ml') with 50 variables and 5 factors on the
same correlation matrix as the C++ side.  Prints "name seconds" lines."""
import os
import sys
import time

for _v in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_v] = "1"

import numpy as np  # noqa: E402


def best(rounds, f):
    t = 1e300
    for _ in range(rounds):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


def series(n):
    # the AR(4) plus noise of the C++ side, from the same linear congruential generator
    ar = [0.5, -0.3, 0.2, -0.1]
    state = 12345
    y = [0.0] * 4
    x = np.empty(n)
    for t in range(n):
        u = []
        for _ in range(2):
            state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
            u.append(((state >> 11) / float(1 << 53)) - 0.5)
        e = u[0] * 3.4641016151377544
        v = u[1] * 3.4641016151377544 * 0.5
        yt = ar[0] * y[0] + ar[1] * y[1] + ar[2] * y[2] + ar[3] * y[3] + e
        y = [yt] + y[:3]
        x[t] = yt + v
    return x


def correlation(p, m):
    L = np.empty((p, m))
    for i in range(p):
        for j in range(m):
            L[i, j] = 0.2 + 0.5 * (((i * 7 + j * 13) % 10) / 10.0)
        s = np.sqrt((L[i] ** 2).sum())
        if s > 0.85:
            L[i] *= 0.85 / s
    R = L @ L.T
    for i in range(p):
        for j in range(p):
            if i != j:
                R[i, j] += 0.003 * np.sin(i * j + 1.0)
    np.fill_diagonal(R, 1.0)
    return R


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    try:
        from statsmodels.tsa.statespace.sarimax import SARIMAX
        x = series(100000)
        mod = SARIMAX(x, order=(4, 0, 0), measurement_error=True, trend="n")
        names = mod.param_names
        order = {"ar.L1": 0.5, "ar.L2": -0.3, "ar.L3": 0.2, "ar.L4": -0.1, "sigma2": 1.0,
                 "var.measurement_error": 0.25}
        params = np.array([order[k] for k in names])
        print("sarimax_smooth_1e5", best(rounds, lambda: mod.smooth(params)), flush=True)
    except ImportError:
        pass
    try:
        from statsmodels.multivariate.factor import Factor
        R = correlation(50, 5)
        print("factor_ml_50x5",
              best(rounds, lambda: Factor(corr=R, n_factor=5, method="ml", nobs=1000).fit()),
              flush=True)
    except ImportError:
        pass


main()
