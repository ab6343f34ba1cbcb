"""Reference timings for the robust benchmarks: scikit-learn's MinCovDet and
statsmodels' RLM (scale held fixed) on data of the sizes the C++ side uses.
Prints "name seconds" lines (best of the given number of rounds)."""
import os
import sys
import time

# one thread, as on the C++ side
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


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    rng = np.random.default_rng(5)
    p = 10
    try:
        from sklearn.covariance import MinCovDet
        for n, key in ((10000, "mcd_1e4"), (100000, "mcd_1e5")):
            x = rng.normal(size=(n, p))
            x[: n // 10] += 5
            h = (n + p + 1) // 2
            t = best(rounds, lambda: MinCovDet(support_fraction=h / n, random_state=0).fit(x))
            print(key, t, flush=True)
    except ImportError:
        pass
    try:
        import statsmodels.api as sm
        n = 100000
        X = np.column_stack([np.ones(n), rng.normal(size=(n, p - 1))])
        y = X @ np.arange(1, p + 1) + rng.standard_t(3, size=n)
        start = np.linalg.lstsq(X, y, rcond=None)[0]
        t = best(rounds, lambda: sm.RLM(y, X, M=sm.robust.norms.HuberT(t=1.345)).fit(
            start_params=start, update_scale=False, maxiter=50, tol=1e-8, conv="coefs"))
        print("rlm_1e5", t, flush=True)
    except ImportError:
        pass


main()
