# Oracle values for edges.S: log-linear fits of tables with empty cells and
# margins by statsmodels' Poisson GLM of the same margins (cells of an empty
# margin are fitted 0 and left out of the GLM), and least absolute
# deviations by scipy's linear programming.  Run with Debian's python3.
import numpy as np
import statsmodels.api as sm
from scipy.optimize import linprog


def poisson_independence(t):
    """Deviance, Pearson statistic and fitted table (column-major) of the
    row-plus-column model, cells of empty rows or columns fitted 0."""
    rows = np.where(t.sum(1) > 0)[0]
    cols = np.where(t.sum(0) > 0)[0]
    s = t[np.ix_(rows, cols)]
    r, c = np.indices(s.shape)
    X = [np.ones(s.size)]
    X += [(r.ravel() == i).astype(float) for i in range(1, s.shape[0])]
    X += [(c.ravel() == j).astype(float) for j in range(1, s.shape[1])]
    fit = np.zeros_like(t)
    if len(X) == s.size:  # saturated: the table is its own fit
        fit[np.ix_(rows, cols)] = s
        return 0.0, 0.0, fit.ravel(order="F")
    g = sm.GLM(s.ravel(), np.column_stack(X), family=sm.families.Poisson()).fit(tol=1e-13)
    fit[np.ix_(rows, cols)] = g.fittedvalues.reshape(s.shape)
    return g.deviance, g.pearson_chi2, fit.ravel(order="F")


def lad(X, y):
    n, p = X.shape
    c = np.r_[np.zeros(p), np.ones(2 * n)]
    A = np.c_[X, np.eye(n), -np.eye(n)]
    r = linprog(c, A_eq=A, b_eq=y, bounds=[(None, None)] * p + [(0, None)] * 2 * n,
                method="highs")
    return r.fun


for t in ([[10, 0, 3], [5, 8, 0], [2, 6, 9]], [[0, 5], [0, 8]], [[0, 4, 6], [0, 1, 9]],
          [[3, 0, 2], [0, 0, 0], [4, 1, 6]]):
    dev, chi, fit = poisson_independence(np.array(t, float))
    print(repr(dev), repr(chi), ", ".join(repr(v) for v in fit))
x = np.arange(1, 7.0)
print("lad collinear", lad(np.c_[np.ones(6), x, 2 * x], np.array([1, 3, 2, 5, 4, 7.0])))

# Backward elimination on seven observations: the residual sum of squares
# and F to remove of each step (least squares with an intercept).
X = np.array([[1, 2, 1], [2, 1, 3], [3, 4, 2], [4, 3, 5], [5, 6, 4], [6, 5, 7], [7, 8, 5]], float)
Y = np.array([1, 3, 2, 5, 4, 7, 6.0])


def rss(cols):
    A = np.c_[np.ones(len(Y)), X[:, list(cols)]]
    b = np.linalg.lstsq(A, Y, rcond=None)[0]
    return float(((Y - A @ b) ** 2).sum())


cur = [0, 1, 2]
while cur:
    r0 = rss(cur)
    drop = min(cur, key=lambda j: rss([k for k in cur if k != j]))
    r1 = rss([k for k in cur if k != drop])
    print("backward", -(drop + 1), repr(r1), repr((r1 - r0) / (r0 / (len(Y) - len(cur) - 1))))
    cur.remove(drop)
