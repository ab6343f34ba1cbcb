#!/usr/bin/python3
# NumPy timings of the vector benchmarks, best of N runs, one line per
# operation: "<name> <seconds>".  Run with Debian's /usr/bin/python3.
import sys, time
import numpy as np

reps = int(sys.argv[1]) if len(sys.argv) > 1 else 3
only = set(sys.argv[2:])  # operations to time; all when none are named
rng = np.random.default_rng(1)
x = rng.random(10_000_000)
ints = rng.integers(0, 1_000_000, 10_000_000)
table = np.array(["s%d" % i for i in range(100_000)])
keys = np.array(["s%d" % i for i in rng.integers(0, 200_000, 1_000_000)])
z = rng.random(1 << 20) + 1j * rng.random(1 << 20)

def report(name, f):
    if not only or name in only:
        print(name, best(f))

def best(f):
    t = 1e300
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t

report("sort", lambda: np.sort(x))
report("order", lambda: np.argsort(x, kind="stable"))
def match():  # positions of keys in table, by sorting the table
    sorter = np.argsort(table)
    i = np.searchsorted(table, keys, sorter=sorter)
    i = np.minimum(i, len(table) - 1)
    pos = sorter[i]
    return np.where(table[pos] == keys, pos + 1, 0)
report("match", match)
report("unique", lambda: np.unique(ints))
report("fft", lambda: np.fft.fft(z))
