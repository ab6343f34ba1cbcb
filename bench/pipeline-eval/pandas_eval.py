#!/usr/bin/python3
# pandas side of the pipeline-eval benchmark, best of N runs:
# "<fn>_<chunk> <seconds>".  10^6 rows of 10 columns (8 numbers, a
# categorical of 5 levels, texts of 5 values) pass in chunks: each chunk is
# made a DataFrame from the column arrays, the function is applied, and
# its columns are taken back out as arrays, as the pipeline node does.
import sys, time
import numpy as np
import pandas as pd

reps = int(sys.argv[1]) if len(sys.argv) > 1 else 3
ROWS = 1_000_000
rng = np.random.default_rng(1)
nums = {("x", "y", "c3", "c4", "c5", "c6", "c7", "c8")[k]: rng.random(ROWS) for k in range(8)}
levels = np.array(["lev1", "lev2", "lev3", "lev4", "lev5"])
texts = np.array(["string-one", "string-two", "string-three", "string-four", "string-five"], dtype=object)
fcodes = rng.integers(0, 5, ROWS)
scodes = rng.integers(0, 5, ROWS)


def identity(df):
    return df


def add(df):
    df = df.copy()
    df["z"] = df["x"] + df["y"]
    return df


def run(fn, chunk):
    for start in range(0, ROWS, chunk):
        end = min(start + chunk, ROWS)
        cols = {k: v[start:end] for k, v in nums.items()}
        cols["f"] = pd.Categorical.from_codes(fcodes[start:end], levels)
        cols["s"] = texts[scodes[start:end]]
        out = fn(pd.DataFrame(cols))
        for name in out.columns:
            c = out[name]
            _ = c.cat.codes.to_numpy() if isinstance(c.dtype, pd.CategoricalDtype) else c.to_numpy()


for fn in (identity, add):
    for chunk in (100, 1000, 10000):
        t = 1e300
        for _ in range(reps):
            t0 = time.perf_counter()
            run(fn, chunk)
            t = min(t, time.perf_counter() - t0)
        print("%s_%d %.6f" % (fn.__name__, chunk, t))
