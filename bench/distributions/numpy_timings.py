#!/usr/bin/python3
# NumPy/SciPy sides of the distribution rows (Debian's /usr/bin/python3):
# ten million deviates, probabilities and quantiles.  See ../common/peer.py.
import os, sys
import numpy as np
from scipy import special

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

n = 10**7
rng = np.random.default_rng(1)
x = np.linspace(-4, 4, n)
p = np.linspace(1e-6, 1 - 1e-6, n)
g = np.linspace(0.01, 20, n)
peer.serve({
    "rnorm": lambda: rng.standard_normal(n),
    "runif": lambda: rng.random(n),
    "pnorm": lambda: special.ndtr(x),
    "qnorm": lambda: special.ndtri(p),
    "pgamma": lambda: special.gammainc(3.5, g),
}, int(peer.argv()[0]) if peer.argv() else 3, peer.argv()[1:])
