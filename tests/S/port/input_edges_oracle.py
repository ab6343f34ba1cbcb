#!/usr/bin/python3
"""Reference values for input_edges.S, from SciPy used as a black box.

    /usr/bin/python3 tests/S/port/input_edges_oracle.py

prints the minima the transcript compares with (each also has a closed
form, given beside it) and what SciPy does with an objective that is
unbounded below.
"""
import numpy as np
from scipy import optimize

# (x1 - 1)^2 + (x2 - 2)^2 in the box [0, 1.5]^2 from (10, 10): the
# corner (1, 1.5) with value 0.25.
r = optimize.minimize(lambda x: (x[0] - 1) ** 2 + (x[1] - 2) ** 2, [10, 10], method="L-BFGS-B",
                      bounds=[(0, 1.5), (0, 1.5)])
print("box minimum:", r.x, r.fun)
# ms with a vector parameter a = (a1, a2) recycled over 10 observations
# y = 2 exp(-0.3 x): the sum of (y - a exp(-b x))^2 is 0 at a1 = a2 = 2, b = 0.3.
x = np.arange(1, 11.0)
y = 2 * np.exp(-0.3 * x)
res = lambda p: y - np.where(x % 2 == 1, p[0], p[1]) * np.exp(-p[2] * x)
r = optimize.least_squares(res, [1, 2, 0.1], xtol=1e-15, ftol=1e-15, gtol=1e-15)
print("ms vector fit:", r.x)
# -(x1^2 + x2^2) from (0.1, 0) has no minimum: BFGS runs off towards
# infinity too.
r = optimize.minimize(lambda x: -(x[0] ** 2 + x[1] ** 2), [0.1, 0], method="BFGS")
print("unbounded:", r.x, r.message)
