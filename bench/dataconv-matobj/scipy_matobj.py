#!/usr/bin/python3
# SciPy side of the dataconv-matobj benchmark (bench/common/peer.py): a
# million rows by ten doubles, column k holding 0.5 * (k * 10^6 + 0:999999),
# written at start with scipy.io.savemat as a version 5 MAT-file,
# uncompressed and compressed, into the directory of argument 1 (as
# matobj_v5.mat and matobj_v5z.mat, for the library to read).  Jobs: read.v5
# and read.v5z (loadmat and the sum of every value), write.v5 (savemat of
# the matrix) and readwrite.v5 (loadmat of the uncompressed file and
# savemat of what it read: a conversion's work).
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

import numpy as np
import scipy.io as sio

args = peer.argv()
d = args[0] if args else "/tmp"
a = np.arange(10_000_000, dtype=float).reshape(10, 1_000_000).T * 0.5
v5, v5z, out = (os.path.join(d, n) for n in ("matobj_v5.mat", "matobj_v5z.mat", "matobj_peer_out.mat"))
sio.savemat(v5, {"a": a})
sio.savemat(v5z, {"a": a}, do_compression=True)


def readwrite():
    sio.savemat(out, sio.loadmat(v5))


peer.serve({
    "read.v5": lambda: sio.loadmat(v5)["a"].sum(),
    "read.v5z": lambda: sio.loadmat(v5z)["a"].sum(),
    "write.v5": lambda: sio.savemat(out, {"a": a}),
    "readwrite.v5": readwrite,
}, 3, args[1:])
