#!/usr/bin/python3
"""Times the Python counterparts of the survival benchmarks.

Prints "<name> <seconds>" lines (best of `reps` runs).  Called by
bench/survreg/main.cpp in the same run, with Debian's Python.  The data
are made the same way there: a ridge-penalised Cox fit on 10^5 rows with 10
covariates, and a Weibull
regression (extreme-value law on log time) on 10^5 censored rows with 3
covariates, its likelihood maximised with scipy.optimize (BFGS, NumPy
gradient).

The ridge Cox fit on the Python side is a Newton-Raphson on the same
penalised Breslow partial likelihood (penalty 0.25 sum beta^2) written here
in NumPy, with the information formed as one weighted cross-product.
statsmodels' PHReg.fit_regularized(L1_wt=0) was the first choice, but it
minimises with a generic optimiser and took more than 25 minutes on these
data; statsmodels' unpenalised PHReg.fit on the same data is timed as a
second, informative reference."""
import sys
import time

import numpy as np
from scipy import optimize
from statsmodels.duration.hazard_regression import PHReg


def best(f, reps):
    t = float("inf")
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


def main():
    reps = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    rng = np.random.default_rng(5)
    n, p = 100000, 10
    X = rng.normal(size=(n, p))
    beta = np.linspace(-0.5, 0.5, p)
    t = rng.exponential(size=n) / np.exp(X @ beta)
    c = rng.exponential(size=n) * 2
    time_ = np.minimum(t, c)
    status = (t <= c).astype(float)
    order = np.argsort(-time_, kind="stable")   # decreasing time
    Xs, dd = X[order], status[order] == 1

    def ridge_newton():
        b = np.zeros(p)
        old = None
        for _ in range(25):
            eta = Xs @ b
            r = np.exp(eta)
            S0 = np.cumsum(r)                       # risk-set sums
            S1 = np.cumsum(r[:, None] * Xs, axis=0)
            ll = np.sum(eta[dd] - np.log(S0[dd])) - 0.25 * b @ b
            if old is not None and abs(1 - old / ll) <= 1e-9:
                break
            old = ll
            xbar = S1[dd] / S0[dd, None]
            U = np.sum(Xs[dd] - xbar, axis=0) - 0.5 * b
            c = np.cumsum((dd / S0)[::-1])[::-1]    # sum of 1/S0 over the events i is at risk for
            info = (Xs * (r * c)[:, None]).T @ Xs - xbar.T @ xbar + 0.5 * np.eye(p)
            b = b + np.linalg.solve(info, U)
        return b

    print("numpy_ridge_newton %.6f" % best(ridge_newton, reps))
    sys.stdout.flush()
    m = PHReg(time_, X, status=status, ties="breslow")
    print("phreg_fit %.6f" % best(lambda: m.fit(), 1))  # one run: it takes seconds
    sys.stdout.flush()

    q = 3
    Z = np.column_stack([np.ones(n), rng.normal(size=(n, q - 1))])
    b = np.array([1.0, 0.5, -0.3])
    y = Z @ b + 0.7 * np.log(rng.exponential(size=n))
    cens = Z @ b + rng.normal(size=n) + 0.5
    st = (y <= cens).astype(float)
    yy = np.minimum(y, cens)

    def negll(par):
        eta = Z @ par[:q]
        ls = par[q]
        z = (yy - eta) / np.exp(ls)
        w = np.exp(z)
        return -np.sum(np.where(st == 1, z - w - ls, -w))

    def grad(par):
        eta = Z @ par[:q]
        ls = par[q]
        s = np.exp(ls)
        z = (yy - eta) / s
        w = np.exp(z)
        dz = np.where(st == 1, 1 - w, -w)      # d g / d z
        g_eta = -dz / s
        g_ls = np.where(st == 1, -dz * z - 1, -dz * z)
        return -np.concatenate([Z.T @ g_eta, [g_ls.sum()]])

    x0 = np.array([yy.mean(), 0, 0, 0])
    print("weibull_bfgs %.6f" % best(lambda: optimize.minimize(negll, x0, jac=grad, method="BFGS"), reps))


if __name__ == "__main__":
    main()
