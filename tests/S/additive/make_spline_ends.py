# Fixture maker for spline_ends.S: B-spline bases from scipy.interpolate
# (BSpline used as a black box, one unit coefficient vector per column).
# Where an inner knot sits on the right boundary the last knot interval is
# empty, and the value at the boundary is the limit from the left: SciPy
# evaluates at the boundary minus 1e-10 (the basis is a polynomial there,
# so the difference is below 1e-9).  Run with /usr/bin/python3; the printed
# S lines are the body of spline_ends.S.
import numpy as np
from scipy.interpolate import BSpline

def design(t, x, k, nu):
    nb = len(t) - k - 1
    D = np.zeros((len(x), nb))
    for j in range(nb):
        c = np.zeros(nb)
        c[j] = 1
        b = BSpline(np.array(t, float), c, k)
        for i, (xi, d) in enumerate(zip(x, nu)):
            xe = xi - 1e-10 if xi == t[-1] else xi
            D[i, j] = b(xe, nu=d)
    return D

def emit(label, t, x, k, nu, call):
    D = design(t, x, k, nu)
    print("# " + label)
    print("ref <- matrix(c(%s), %d, %d)" % (", ".join(repr(float(v)) for v in D.T.ravel()), D.shape[0], D.shape[1]))
    print("d <- " + call)
    print("c(dim(d), max(abs(d - ref)) < 1e-8)")

print("# Spline bases at the ends of their range against SciPy")
print("# (make_spline_ends.py): inner knots on a boundary, multiple knots,")
print("# derivatives; missing values are refused.")
x = [1, 2.5, 9, 10, 10]
emit("an inner knot at the right end (bs, knots = 10, intercept)",
     [1] * 4 + [10] * 5, x, 3, [0] * 5, "bs(c(1, 2.5, 9, 10, 10), knots = 10, intercept = T)")
emit("inner knots at both ends",
     [1] * 5 + [10] * 5, x, 3, [0] * 5, "bs(c(1, 2.5, 9, 10, 10), knots = c(1, 10), intercept = T)")
emit("a triple inner knot",
     [1] * 4 + [3] * 3 + [10] * 4, x, 3, [0] * 5, "bs(c(1, 2.5, 9, 10, 10), knots = c(3, 3, 3), intercept = T)")
emit("derivatives 0 to 3 at the ends and inside, knot on the right end",
     [0] * 4 + [1] + [3] * 5, [0, 0.5, 2.5, 3, 3, 3], 3, [0, 1, 2, 0, 1, 2],
     "spline.des(c(0,0,0,0,1,3,3,3,3,3), c(0, 0.5, 2.5, 3, 3, 3), 4, c(0, 1, 2, 0, 1, 2))$design")
emit("derivatives on a plain cubic knot sequence",
     [0] * 4 + [1, 2] + [3] * 4, [0, 0.5, 1.5, 3], 3, [0, 1, 2, 3],
     "spline.des(c(0,0,0,0,1,2,3,3,3,3), c(0, 0.5, 1.5, 3), 4, c(0, 1, 2, 3))$design")
print("# the natural-spline constraint rows at a knot on the boundary are numbers")
print("n <- ns(1:10, knots = c(4, 10))")
print("any(is.na(n))")
print("# missing values are refused by name")
print("bs(c(1:5, NA), knots = 3)")
print("ns(c(1:5, NA), df = 3)")
print("poly(c(1, 2, NA, 4), 1)")
print("spline.des(c(0,0,0,0,1,1,1,1), c(0.5, NA))")
