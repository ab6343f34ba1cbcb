# The log-likelihood of a fitted hazard model with linear terms in x1 and
# x2 and a spline in time, recomputed from its coefficients: the design's
# first three columns must be 1, x1 and x2; the time term's values at the
# observed times (its columns times their coefficients) must lie in the
# natural cubic splines on the returned knots (linear below the first and
# above the last); that spline's hazard is integrated along time with
# SciPy's quad, and the right-censored log-likelihood is
#   sum over j of  d_j eta_j(t_j) - exp(c_j) * integral_0^t_j exp(T(u)) du
# with c_j the time-constant part.  Prints what it checked.
import numpy as np
from scipy.integrate import quad


def read(name):
    return np.loadtxt(name, ndmin=1)


t, d, x1, x2 = read("t.txt"), read("d.txt"), read("x1.txt"), read("x2.txt")
beta, knots, loglik = read("beta.txt"), np.sort(read("knots.txt")), read("loglik.txt")[0]
n, p = len(t), len(beta)
X = read("design.txt").reshape(p, n).T


def natural_basis(u):
    # 1, u and the natural cubic spline functions of the knots
    u = np.asarray(u, dtype=float)
    K = len(knots)
    def dk(k):
        return (np.maximum(u - knots[k], 0) ** 3 - np.maximum(u - knots[K - 1], 0) ** 3) / (knots[K - 1] - knots[k])
    cols = [np.ones_like(u), u] + [dk(k) - dk(K - 2) for k in range(K - 2)]
    return np.column_stack(cols)


fixed_ok = (np.all(X[:, 0] == 1) and np.all(X[:, 1] == x1) and np.all(X[:, 2] == x2))
c = X[:, :3] @ beta[:3]
T = X[:, 3:] @ beta[3:]
coef, *_ = np.linalg.lstsq(natural_basis(t), T, rcond=None)
resid = np.max(np.abs(natural_basis(t) @ coef - T)) / max(1.0, np.max(np.abs(T)))


def spline(u):
    return float(natural_basis(np.array([u])) @ coef)


# the integral of exp(T) from 0 to each observed time, piece by piece
points = np.unique(np.concatenate(([0.0], knots[knots < t.max()], t)))
G = {0.0: 0.0}
total = 0.0
for lo, hi in zip(points[:-1], points[1:]):
    total += quad(lambda u: np.exp(spline(u)), lo, hi, epsabs=0, epsrel=1e-11, limit=200)[0]
    G[hi] = total
H = np.exp(c) * np.array([G[v] for v in t])
ll = float(np.sum(d * (c + T)) - np.sum(H))
print(f"fixed columns 1, x1, x2: {fixed_ok}")
print(f"time term a natural spline on its knots: {resid < 1e-9}")
print(f"log-likelihood agrees: {abs(ll - loglik) < 1e-9 * abs(ll)}")
