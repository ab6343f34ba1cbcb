#!/usr/bin/python3
"""Times NumPy's and SciPy's counterparts of the eigen and Bessel benchmarks.

Prints one line per measurement, "<name> <seconds>" (best of `reps` runs).
Called by bench/linalg/eigen.cpp in the same run, with Debian's Python."""
import sys
import time

import numpy as np
import scipy.special as sp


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
    B = rng.standard_normal((1000, 1000))
    A = (B + B.T) / 2
    print("eigh_vectors", best(lambda: np.linalg.eigh(A), reps))
    print("eigh_values", best(lambda: np.linalg.eigvalsh(A), reps))
    x = rng.uniform(0.0, 50.0, 1000000)
    nu = rng.uniform(0.0, 5.0, 1000000)
    for name, f in (("besselI", sp.iv), ("besselJ", sp.jv), ("besselK", sp.kv), ("besselY", sp.yv)):
        print(name, best(lambda: f(nu, x), 1))
    sys.stdout.flush()


main()
