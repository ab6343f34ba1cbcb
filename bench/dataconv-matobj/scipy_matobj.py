#!/usr/bin/python3
# SciPy side of the dataconv-matobj benchmark, one run each: "<name> <seconds>".
# A million rows by ten doubles written with scipy.io.savemat as a version 5
# MAT-file, uncompressed and compressed (left in the directory for the
# library to read as matobj_v5.mat and matobj_v5z.mat), and read back with
# scipy.io.loadmat.
import os
import sys
import time

import numpy as np
import scipy.io as sio

d = sys.argv[1] if len(sys.argv) > 1 else "/tmp"
a = np.arange(10_000_000, dtype=float).reshape(10, 1_000_000).T * 0.5
for name, z in (("v5", False), ("v5z", True)):
    path = os.path.join(d, f"matobj_{name}.mat")
    t0 = time.perf_counter()
    sio.savemat(path, {"a": a}, do_compression=z)
    print(f"write.{name}", time.perf_counter() - t0)
    t0 = time.perf_counter()
    sio.loadmat(path)["a"].sum()
    print(f"read.{name}", time.perf_counter() - t0)
