#!/usr/bin/python3
"""What SciPy (a black box) makes of a gradient that is missing at the
start, for gradient_faults.S: its BFGS and CG do not report success.

    /usr/bin/python3 tests/S/optim/gradient_faults_oracle.py
"""
import warnings

import numpy as np
from scipy import optimize

f = lambda x: (x[0] - 1) ** 2 + (x[1] - 2) ** 2
for method, g in [("BFGS", lambda x: np.array([np.nan, 1.0])), ("CG", lambda x: np.array([1.0, np.inf])),
                  ("L-BFGS-B", lambda x: np.array([np.nan, 1.0]))]:
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        r = optimize.minimize(f, [0, 0], jac=g, method=method)
    print(method, "success:", r.success, "-", r.message)
