#!/usr/bin/python3
# NumPy sides of the vector benchmarks (Debian's /usr/bin/python3):
#     numpy_timings.py [N [NAME ...]]   the best of N runs of each job named
#     numpy_timings.py --serve          one run per name read (../common/peer.py)
# The unique row's peer is pandas.unique (a hash table, kept in the order
# of first occurrence, like ours), not numpy.unique (a sort).
import os, sys
import numpy as np
import pandas as pd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

args = peer.argv()
reps = int(args[0]) if args else 3
rng = np.random.default_rng(1)
x = rng.random(10_000_000)
ints = rng.integers(0, 1_000_000, 10_000_000)
table = np.array(["s%d" % i for i in range(100_000)])
keys = np.array(["s%d" % i for i in rng.integers(0, 200_000, 1_000_000)])
z = rng.random(1 << 20) + 1j * rng.random(1 << 20)


def match():  # positions of keys in table, by sorting the table
    sorter = np.argsort(table)
    i = np.searchsorted(table, keys, sorter=sorter)
    i = np.minimum(i, len(table) - 1)
    pos = sorter[i]
    return np.where(table[pos] == keys, pos + 1, 0)


peer.serve({
    "sort": lambda: np.sort(x),
    "order": lambda: np.argsort(x, kind="stable"),
    "match": match,
    "unique": lambda: pd.unique(ints),
    "fft": lambda: np.fft.fft(z),
}, reps, args[1:])
