#!/usr/bin/python3
# Reference values for nls_edges.S, from SciPy's curve_fit used as a black box.
import numpy as np
from scipy.optimize import curve_fit

x = np.arange(8.0)
y = np.array([2.1, 1.49, 1.1, 0.82, 0.6, 0.45, 0.32, 0.25])

# the same model written with a vector parameter b = (scale, rate)
p, _ = curve_fit(lambda x, b1, b2: b1 * np.exp(-b2 * x), x, y, p0=[2, 0.3])
print("vector parameter", np.round(p, 5))
r = y - p[0] * np.exp(-p[1] * x)
print("residual sum of squares", round(float(r @ r), 7))

# 10^5 observations
xx = np.linspace(0, 10, 100000)
yy = 3 * np.exp(-0.4 * xx) + 0.01 * np.sin(np.arange(1, 100001))
p, _ = curve_fit(lambda x, a, b: a * np.exp(-b * x), xx, yy, p0=[1, 0.1])
print("1e5 observations", np.round(p, 6))
