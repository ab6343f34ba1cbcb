#!/usr/bin/python3
"""Times the Python counterparts of the survival benchmarks.

Prints "<name> <seconds>" lines (best of `reps` runs).  Called by
bench/survreg/main.cpp in the same run, with Debian's Python.  The data
are made the same way there: a ridge-penalised Cox fit on 10^5 rows with 10
covariates (statsmodels PHReg.fit_regularized, L1_wt = 0), and a Weibull
regression (extreme-value law on log time) on 10^5 censored rows with 3
covariates, its likelihood maximised with scipy.optimize (BFGS, NumPy
gradient)."""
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
    m = PHReg(time_, X, status=status, ties="breslow")
    # one run: the regularised fit takes minutes
    print("phreg_ridge %.6f" % best(lambda: m.fit_regularized(alpha=0.5 / n, L1_wt=0), 1))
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
