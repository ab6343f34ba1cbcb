#!/usr/bin/python3
# NumPy side of the pipeline-kit benchmark (bench/common/peer.py).
# pipeline: 10^7 rows of 10 double columns in chunks of 1000 rows, each chunk
# filled with row number + column number, copied, then read (summed);
# copy: 10^4 copies of a 1000 x 10 block of doubles.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

import numpy as np

ROWS, COLS, CHUNK = 10_000_000, 10, 1000


def pipeline():
    a = np.empty((CHUNK, COLS))
    b = np.empty((CHUNK, COLS))
    cols = np.arange(COLS, dtype=float)
    rows = np.arange(CHUNK, dtype=float)[:, None]
    s = 0.0
    for start in range(0, ROWS, CHUNK):
        np.add(rows + start, cols, out=a)
        np.copyto(b, a)
        s += b.sum()
    return s


def copy():
    src = np.arange(CHUNK * COLS, dtype=float).reshape(CHUNK, COLS)
    dst = np.empty_like(src)
    for _ in range(10_000):
        np.copyto(dst, src)


args = peer.argv()
peer.serve({"pipeline": pipeline, "copy": copy}, int(args[0]) if args else 3, args[1:])
