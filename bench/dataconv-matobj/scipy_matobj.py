#!/usr/bin/python3
# SciPy side of the dataconv-matobj benchmark: "<name> <seconds>", each the
# best of ROUNDS runs (argument 2, default 3).  A million rows by ten
# doubles written with scipy.io.savemat as a version 5 MAT-file,
# uncompressed and compressed (left in the directory for the library to
# read as matobj_v5.mat and matobj_v5z.mat), and read back with
# scipy.io.loadmat.
import os
import sys
import time

import numpy as np
import scipy.io as sio

d = sys.argv[1] if len(sys.argv) > 1 else "/tmp"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
a = np.arange(10_000_000, dtype=float).reshape(10, 1_000_000).T * 0.5
best = {}
for _ in range(rounds):
    for name, z in (("v5", False), ("v5z", True)):
        path = os.path.join(d, f"matobj_{name}.mat")
        if os.path.exists(path):
            os.remove(path)
        t0 = time.perf_counter()
        sio.savemat(path, {"a": a}, do_compression=z)
        t = time.perf_counter() - t0
        best[f"write.{name}"] = min(best.get(f"write.{name}", t), t)
        t0 = time.perf_counter()
        sio.loadmat(path)["a"].sum()
        t = time.perf_counter() - t0
        best[f"read.{name}"] = min(best.get(f"read.{name}", t), t)
for k, v in best.items():
    print(k, v)
