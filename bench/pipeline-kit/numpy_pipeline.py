#!/usr/bin/python3
# NumPy side of the pipeline-kit benchmark, best of N runs: "<name> <seconds>".
# pipeline: 10^7 rows of 10 double columns in chunks of 1000 rows, each chunk
# filled with row number + column number, copied, then read (summed);
# copy: 10^4 copies of a 1000 x 10 block of doubles.
import sys, time
import numpy as np

reps = int(sys.argv[1]) if len(sys.argv) > 1 else 3
ROWS, COLS, CHUNK = 10_000_000, 10, 1000


def best(f):
    t = 1e300
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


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


print("pipeline", best(pipeline))
print("copy", best(copy))
