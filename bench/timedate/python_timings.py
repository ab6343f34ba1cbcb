#!/usr/bin/python3
# pandas timings of the time-date benchmark, best of N runs, one line per
# operation: "<name> <seconds>".  The same 10^6 instants as the engine's
# run (1800-2100, shown in America/New_York); month starts per step.
import sys
import time

import numpy as np
import pandas as pd

reps = int(sys.argv[1]) if len(sys.argv) > 1 else 3
n = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
i = np.arange(1, n + 1, dtype=np.int64)
days = (i * 7919) % 109500 - 58400          # day numbers from 1 January 1960
ms = (i * 104729007) % 86400000
ns = (days * 86400000 + ms) * 1000000 + np.datetime64("1960-01-01", "ns").astype(np.int64)
gmt = pd.Series(pd.to_datetime(ns, utc=True))
local = gmt.dt.tz_convert("America/New_York")
fmt = "%Y-%m-%d %H:%M:%S"
steps = int(sys.argv[3]) if len(sys.argv) > 3 else 100000


def once(f):
    t0 = time.perf_counter()
    r = f()
    return time.perf_counter() - t0, r


# The first call of each operation in the process, before any other (the
# engine's side: the first call of a fresh session): nothing an earlier
# call left behind can help it.
t, text = once(lambda: local.dt.strftime(fmt))
print("format_first", t)
print("parse_first", once(lambda: pd.to_datetime(text, format=fmt).dt.tz_localize(
    "America/New_York", ambiguous="NaT", nonexistent="NaT"))[0])
print("fields_first", once(lambda: (local.dt.month, local.dt.day, local.dt.year))[0])
print("sequence_first", once(lambda: pd.date_range("1800-01-01", periods=5000, freq="MS",
                                                   tz="America/New_York"))[0] * steps / 5000)


def best(f):
    t = 1e300
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


print("format", best(lambda: local.dt.strftime(fmt)))
print("parse", best(lambda: pd.to_datetime(text, format=fmt).dt.tz_localize("America/New_York", ambiguous="NaT", nonexistent="NaT")))
print("fields", best(lambda: (local.dt.month, local.dt.day, local.dt.year)))
# pandas keeps instants within 1677-2262, so month starts are timed over
# 5000 months and scaled to the engine's count of steps.
print("sequence", best(lambda: pd.date_range("1800-01-01", periods=5000, freq="MS", tz="America/New_York")) * steps / 5000)
