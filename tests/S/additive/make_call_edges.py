# Fixture maker for call_edges.S: weighted least-squares lines by NumPy
# (polyfit with square-root weights), and Bernstein-form values of a cubic.
# Run with /usr/bin/python3; the printed S lines are pasted into call_edges.S.
import numpy as np
def f(v): return "c(" + ", ".join(repr(float(a)) for a in np.ravel(v)) + ")"
x = np.arange(1.0, 11.0)
y = np.array([2, 1, 4, 3, 6, 5, 8, 7, 10, 9.0])
w = np.array([1, 2, 1, 3, 1, 0.5, 1, 2, 1, 1.5])
# a window as wide as the data: one weighted line through all of it
print("line10 <-", f(np.polyval(np.polyfit(x, y, 1, w=np.sqrt(w)), x)))
x4 = np.array([0.1, 0.5, 0.7, 2.0]); y4 = np.array([1, 3, 2, 5.0])
print("line4 <-", f(np.polyval(np.polyfit(x4, y4, 1), x4)))
# the cubic with Bernstein coefficients 1, 2, 3, 4 on [0, 1] is 1 + 3t
t = np.array([0.5, 0.0, 0.25])
b = np.array([(1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t ** 2 * (1 - t), t ** 3])
print("cubic <-", f(np.array([1, 2, 3, 4.0]) @ b))
# Knots repeated beyond an end leave the end interval empty; the spline there
# is the polynomial of the nearest interval that is not empty.  SciPy's
# BSpline reads such ends as outside its base interval (0, with a derivative
# that is not 0), so its values come from the knots and coefficients without
# the B-splines that vanish over the whole range, extrapolating.
from scipy.interpolate import BSpline
cases = [([0, 0, 0, 0, 1, 1, 1, 1, 1], [1, 2, 3, 4, 5], [0.5, 1, 1.5, -0.5], 0, 4),
         ([0, 0, 0, 0, 1, 1, 1, 1, 2], [1, 2, 3, 4, 5], [1, 1.5, 2, 2.5], 0, 4),
         ([0, 0, 0, 0, 0, 1, 1, 1, 1], [2, 7, 3, 4, 5], [-0.5, 0, 0.5], 1, 5),
         ([0, 0, 0, 0, 0.5, 1, 1, 1, 1, 1, 1], [1, 2, -3, 4, 5, 6, 7], [0.25, 1, 1.5], 0, 5)]
for i, (t, c, x, a, b) in enumerate(cases):
    bs = BSpline(np.array(t[a:b + 4], float), np.array(c[a:b], float), 3, extrapolate=True)
    x = np.array(x, float)
    print("v%d <-" % (i + 1), f(bs(x)))
    print("d%d <-" % (i + 1), f(bs(x, nu=1)))
