#!/usr/bin/python3
# NumPy side of the pipeline-file benchmark, one run each: "<name> <seconds>".
# backing.write / backing.read: 1 GB of 10 double columns (12.5 x 10^6 rows)
# written big-endian with tofile and read back with fromfile, in pieces of
# 10^6 rows, filled with row number + column number and summed when read;
# lm10 / lm50: numpy.linalg.lstsq of a uniform response on an intercept and
# 9 (10^6 rows) or 49 (2 x 10^5 rows) uniform predictors; csv.read: pandas'
# read_csv of a 10^6-row by 20-column CSV of uniform numbers, which is left
# in the directory as pipeline_file_bench.csv for the file node to read.
import os
import sys
import tempfile
import time

import numpy as np

ROWS, COLS, PIECE = 12_500_000, 10, 1_000_000
path = os.path.join(sys.argv[1] if len(sys.argv) > 1 else tempfile.gettempdir(), "numpy_backing.bin")

t0 = time.perf_counter()
cols = np.arange(COLS, dtype=float)
with open(path, "wb") as f:
    for start in range(0, ROWS, PIECE):
        n = min(PIECE, ROWS - start)
        a = np.arange(start, start + n, dtype=float)[:, None] + cols
        a.astype(">f8").tofile(f)
print("backing.write", time.perf_counter() - t0)

t0 = time.perf_counter()
s = 0.0
with open(path, "rb") as f:
    for start in range(0, ROWS, PIECE):
        n = min(PIECE, ROWS - start)
        s += np.fromfile(f, dtype=">f8", count=n * COLS).astype("<f8").sum()
print("backing.read", time.perf_counter() - t0)
os.unlink(path)

rng = np.random.default_rng(1)
for p, n in ((10, 1_000_000), (50, 200_000)):
    X = np.column_stack([np.ones(n), rng.random((n, p - 1))])
    y = rng.random(n)
    t0 = time.perf_counter()
    np.linalg.lstsq(X, y, rcond=None)
    print(f"lm{p}", time.perf_counter() - t0)

csv_path = os.path.join(os.path.dirname(path), "pipeline_file_bench.csv")
import pandas as pd
pd.DataFrame(rng.random((1_000_000, 20)), columns=[f"c{i}" for i in range(20)]).to_csv(
    csv_path, index=False, float_format="%.10g")
t0 = time.perf_counter()
pd.read_csv(csv_path)
print("csv.read", time.perf_counter() - t0)
