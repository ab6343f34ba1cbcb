#!/usr/bin/python3
"""Reference minimum for cg_value.S, from SciPy used as a black box:
sin(x1) cos(x2) + 0.1 (x1^2 + x2^2) from (1, 1).

    /usr/bin/python3 tests/S/optim/cg_value_oracle.py
"""
import numpy as np
from scipy import optimize

h = lambda x: np.sin(x[0]) * np.cos(x[1]) + 0.1 * (x[0] ** 2 + x[1] ** 2)
for start in ([1, 1], [3, -2]):
    r = optimize.minimize(h, start, method="BFGS", options={"gtol": 1e-12})
    print(start, repr(r.fun), r.x)
