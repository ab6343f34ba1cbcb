#!/usr/bin/python3
"""Independent values behind the expected outputs of the linalg transcripts
(NumPy as a black box; the other values there are worked by hand).

    /usr/bin/python3 oracle.py"""
import numpy as np

# qr.S: x = cbind(1, 1:5, 2*(1:5)); the third column is dependent, so the
# factor keeps columns 1 and 2.  Householder reflections are unique once the
# sign rule is fixed (R(l,l) = -sign(x(l,l))*norm), so Q'y agrees with
# LAPACK's Householder QR of the retained columns.
x = np.column_stack([np.ones(5), np.arange(1, 6)])
y = np.array([1, 3, 2, 5, 4.0])
q, r = np.linalg.qr(x, mode="complete")
print("R[1,1]", r[0, 0])
coef = np.linalg.lstsq(x, y, rcond=None)[0]
print("coef", coef, "fitted", x @ coef, "resid", y - x @ coef)
print("qty", np.round(q.T @ y, 6))

# svd.S
a = np.array([[1, 2, 1], [2, 1, 1], [3, 0, 1], [4, 1, 2]], float)
print("d", np.round(np.linalg.svd(a, compute_uv=False), 6))
print("d(diag(3,-5,1))", np.linalg.svd(np.diag([3.0, -5, 1]), compute_uv=False))

# lsfit.S: y on 1:5 with intercept
print("lsfit coef", np.linalg.lstsq(x, y, rcond=None)[0])

# nonfinite.S: NA (NaN to NumPy) and infinite values through the products
# and back-substitution (the substitution worked column by column here).
nan, inf = np.nan, np.inf
x = np.array([[1.5, 2, inf], [nan, 3, 0.5]])
y = np.array([[1, 0.5], [0, -1], [2, 2]])
with np.errstate(all="ignore"):
    print("x %*% y", x @ y, "crossprod(x)", x.T @ x)
    print("Inf*0 + 1", np.array([[inf, 1]]) @ np.array([0, 1]), "Inf - Inf", np.array([inf, -inf]) @ [1, 1])
    print("NaN*2 + 3", np.array([nan, 1]) @ [2, 3], "NaN rows", np.isnan(np.array([[1, 2], [nan, 3]]) @ np.eye(2)))
    def backsub(r, b):
        b = np.array(b, float)
        for j in range(len(b) - 1, -1, -1):
            b[j] /= r[j, j]
            b[:j] -= b[j] * r[:j, j]
        return b
    r = np.array([[2, 1], [0, 4.0]])
    print("backsolve", backsub(r, [nan, 8]), backsub(r, [8, inf]), backsub(np.array([[nan, 1], [0, 4.0]]), [1, 8]))
    print("complex", np.array([[1 + 1j, 2], [nan, 1j]]) @ [1, 1j], np.array([nan, 1]) @ [1j, 2])
