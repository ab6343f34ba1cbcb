#!/usr/bin/python3
# NumPy and pandas side of the pipeline-file benchmark (bench/common/peer.py),
# in the directory of argument 1.  Jobs: backing.write / backing.read, 1 GB
# of 10 double columns (12.5 x 10^6 rows) written big-endian with tofile
# and read back with fromfile, in pieces of 10^6 rows, filled with row
# number + column number and summed when read; lm10 / lm50,
# numpy.linalg.lstsq of a uniform response on an intercept and 9 (10^6
# rows) or 49 (2 x 10^5 rows) uniform predictors (made once, at start);
# csv.read, pandas' read_csv of a 10^6-row by 20-column CSV of uniform
# numbers, written at start as pipeline_file_bench.csv for the file node to
# read; csv.describe, the same read followed by describe(), which counts
# and summarises every column as the count node does.
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

import numpy as np
import pandas as pd

args = peer.argv()
d = args[0] if args else tempfile.gettempdir()
ROWS, COLS, PIECE = 12_500_000, 10, 1_000_000
path = os.path.join(d, "numpy_backing.bin")
csv_path = os.path.join(d, "pipeline_file_bench.csv")

rng = np.random.default_rng(1)
lm = {}
for p, n in ((10, 1_000_000), (50, 200_000)):
    lm[p] = (np.column_stack([np.ones(n), rng.random((n, p - 1))]), rng.random(n))
pd.DataFrame(rng.random((1_000_000, 20)), columns=[f"c{i}" for i in range(20)]).to_csv(
    csv_path, index=False, float_format="%.10g")


def backing_write():
    cols = np.arange(COLS, dtype=float)
    with open(path, "wb") as f:
        for start in range(0, ROWS, PIECE):
            n = min(PIECE, ROWS - start)
            a = np.arange(start, start + n, dtype=float)[:, None] + cols
            a.astype(">f8").tofile(f)


def backing_read():
    s = 0.0
    with open(path, "rb") as f:
        for start in range(0, ROWS, PIECE):
            n = min(PIECE, ROWS - start)
            s += np.fromfile(f, dtype=">f8", count=n * COLS).astype("<f8").sum()
    return s


peer.serve({
    "backing.write": backing_write,
    "backing.read": backing_read,
    "lm10": lambda: np.linalg.lstsq(*lm[10], rcond=None),
    "lm50": lambda: np.linalg.lstsq(*lm[50], rcond=None),
    "csv.read": lambda: pd.read_csv(csv_path),
    "csv.describe": lambda: pd.read_csv(csv_path).describe(),
}, 3, args[1:])
if os.path.exists(path):
    os.unlink(path)
