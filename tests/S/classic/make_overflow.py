# Oracle values for overflow.S: sums, means, variances and Euclidean
# distances whose intermediate squares or partial sums leave double range
# although the results fit, in exact rational arithmetic (fractions) and
# rounded once; NumPy, pandas and scipy.spatial.distance.pdist overflow to
# inf on these same inputs.  The natural cubic spline through the scaled
# knots from scipy.interpolate.CubicSpline.  Run with /usr/bin/python3;
# output pasted into overflow.S.
from fractions import Fraction as F
import math
import numpy as np
from scipy.interpolate import CubicSpline

def var(v, w=None, pop=False):
    v = [F(a) for a in v]
    w = [F(1)] * len(v) if w is None else [F(a) for a in w]
    W = sum(w)
    m = sum(a * b for a, b in zip(w, v)) / W
    ss = sum(b * (a - m) ** 2 for a, b in zip(v, w))
    return float(ss / W) if pop else float(ss / (len(v) - 1))

def euclid(a, b):
    s = sum((F(x) - F(y)) ** 2 for x, y in zip(a, b))
    return float(math.isqrt(int(s)))  # the squares here are whole numbers

c1 = [1e154, 2e154, 3e154]
print("colVars", repr(var(c1)))
print("weighted colVars", repr(var(c1, [1, 2, 1], pop=True)))
print("colMeans", repr(float((F(1e308) + F(1.5e308)) / 2)))
print("colSums", repr(float(F(1e308) + F(1e308) - F(1.7e308))))
rows = [[1e200, 0], [-1e200, 1], [3e200, 0]]
print("dist", [repr(euclid(rows[i], rows[j])) for i in range(3) for j in range(i + 1, 3)])
x = np.array([1.0, 2.0, 3.0, 4.0]) * 1e30
y = np.array([1.0, 4.0, 9.0, 16.0])
s = CubicSpline(x, y, bc_type="natural")
xo = np.array([1 + k / 3 for k in range(10)]) * 1e30
print("spline", [repr(float(v)) for v in s(xo)])
