#!/usr/bin/python3
# NumPy side of the discrete-deviate rows (Debian's /usr/bin/python3): a
# million Poisson or binomial deviates of one parameter set, the job named
# "pois_<lambda>" or "binom_<size>_<p>".  See ../common/peer.py.
import os, sys
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

n = 10**6
rng = np.random.default_rng(1)


def job(name):
    w = name.split("_")
    if w[0] == "pois":
        lam = float(w[1])
        return lambda: rng.poisson(lam, n)
    size, p = int(float(w[1])), float(w[2])
    return lambda: rng.binomial(size, p, n)


names = ["pois_%g" % a for a in (8, 12, 20, 50, 1000, 1e6)] + [
    "binom_%g_%g" % (a, b) for a, b in ((100, .07), (80, .1), (1000, .02), (14, .5), (1e5, .3), (60, .9))]
peer.serve({k: job(k) for k in names}, int(peer.argv()[0]) if peer.argv() else 3, peer.argv()[1:])
