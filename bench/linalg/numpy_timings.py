#!/usr/bin/python3
"""Times NumPy's LAPACK-based counterparts of the linalg benchmarks.

Prints one line per measurement: "<name> <seconds>", the best of `reps`
runs.  Called by the benchmark program (bench/linalg/main.cpp) in the same
run, with Debian's Python, so both sides use the same BLAS family."""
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
    rng = np.random.default_rng(1)
    X = rng.standard_normal((10000, 200))
    y = rng.standard_normal(10000)

    def qr_solve():
        q, r = np.linalg.qr(X)
        return np.linalg.solve(r, q.T @ y)

    print("lstsq_qr", best(qr_solve, reps))
    print("lstsq_gelsd", best(lambda: np.linalg.lstsq(X, y, rcond=None), reps))
    B = rng.standard_normal((1000, 1000))
    A = B.T @ B + 1000 * np.eye(1000)
    print("cholesky", best(lambda: np.linalg.cholesky(A), reps))
    print("svd_values", best(lambda: np.linalg.svd(B, compute_uv=False), 1))
    print("svd_vectors", best(lambda: np.linalg.svd(B), 1))
    sys.stdout.flush()


main()
