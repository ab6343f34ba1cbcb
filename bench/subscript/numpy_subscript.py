# NumPy sides of the subscripting cases of bench/subscript (Debian's
# /usr/bin/python3):
#     numpy_subscript.py [N [NAME ...]]   the best of N runs of each job named
#     numpy_subscript.py --serve          one run per name read (../common/peer.py)
# The column job takes a thousand columns (the C++ side reports one).
import os, sys
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

rng = np.random.default_rng(1)
x = rng.standard_normal(10_000_000)
i = rng.integers(0, 10_000_000, 1_000_000)
m = np.asfortranarray(rng.standard_normal((2000, 2000)))
y = x.copy()


def assign():
    y[i] = 0


def column():
    for k in range(1000):
        m[:, 1000].copy()


args = peer.argv()
peer.serve({
    "index": lambda: x[i],
    "logical": lambda: x[x > 0],
    "assign": assign,
    "column": column,
}, int(args[0]) if args else 5, args[1:])
