#!/usr/bin/python3
# pandas side of the pipeline-eval benchmark (Debian's /usr/bin/python3):
#     pandas_eval.py [N [NAME ...]]   the best of N runs of each job named
#     pandas_eval.py --serve          one run per name read (as ../common/peer.py serves)
# A job "<fn>_<chunk>": 10^6 rows of 10 columns (8 numbers, a categorical of
# 5 levels, texts of 5 values) pass in chunks: each chunk is made a
# DataFrame from the column arrays, the function is applied, and its
# columns are taken back out as arrays, as the pipeline node does.
import os, sys, time
import numpy as np
import pandas as pd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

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


# Processor time (time.process_time), as the benchmark counts the
# sessions' user and system seconds; otherwise the protocol of
# ../common/peer.py: with --serve a job per name read, "<name> <seconds>"
# printed; without, the best of N runs of each job named.
def once(fn, chunk):
    t0 = time.process_time()
    run(fn, chunk)
    return time.process_time() - t0


jobs = {"%s_%d" % (fn.__name__, chunk): (fn, chunk) for fn in (identity, add) for chunk in (100, 1000, 10000)}
args = peer.argv()
if "--serve" in sys.argv:
    for line in sys.stdin:
        name = line.strip()
        if name:
            print(name, repr(once(*jobs[name]) if name in jobs else float("nan")))
            sys.stdout.flush()
else:
    reps = int(args[0]) if args else 3
    for name in args[1:] or list(jobs):
        if name in jobs:
            print(name, min(once(*jobs[name]) for _ in range(max(1, reps))))
