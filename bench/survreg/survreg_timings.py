#!/usr/bin/python3
"""Times the Python counterparts of the survival benchmarks on the data the
benchmark wrote into the directory given as the second argument (raw
little-endian doubles, one file per array, matrices by column).

Usage: survreg_timings.py <reps> <dir> <m>

- numpy_ridge_newton: Newton-Raphson on the ridge-penalised Breslow partial
  likelihood (penalty 0.25 sum beta^2) written in NumPy, on all the Cox rows.
- statsmodels_ridge: statsmodels' PHReg.fit_regularized(L1_wt=0) on the
  first m Cox rows.  Its objective is -loglik/m + alpha/2 |beta|^2, so
  alpha = 0.5/m is the same penalty.  It minimises with a generic
  optimiser and needs minutes at 10^4 rows, hence the subsample.
- weibull_bfgs: the extreme-value (Weibull) likelihood of log time with its
  NumPy gradient, maximised by scipy.optimize.minimize(method="BFGS") from
  (mean(y), 0, 0, 0), the benchmark's starting values.

Prints "<name> <value>" lines: best-of-reps CPU seconds (the machine the
benchmarks run on is shared, so CPU time is steadier than elapsed time), and the iteration and
evaluation counts.  The estimates go to <dir>/py_* (raw doubles) for the
benchmark's sessions to compare with their own.

BLAS and OpenMP are held to one thread, as the fits compared are
single-threaded."""
import os

for var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[var] = "1"

import sys  # noqa: E402
import time  # noqa: E402

import numpy as np  # noqa: E402
from scipy import optimize  # noqa: E402
from statsmodels.duration.hazard_regression import PHReg  # noqa: E402


def best(f, reps):
    t, out = float("inf"), None
    for _ in range(reps):
        t0 = time.process_time()
        out = f()
        t = min(t, time.process_time() - t0)
    return t, out


def load(d, name, ncol=None):
    a = np.fromfile(os.path.join(d, name), dtype="<f8")
    return a if ncol is None else a.reshape((ncol, -1)).T


def save(d, name, v):
    np.asarray(v, dtype="<f8").tofile(os.path.join(d, name))


def say(name, value):
    print("%s %.9g" % (name, value))
    sys.stdout.flush()


def main():
    reps = int(sys.argv[1])
    d = sys.argv[2]
    m = int(sys.argv[3])

    # ---- ridge Cox fit
    tm, st = load(d, "cox_time"), load(d, "cox_status")
    p = 10
    X = load(d, "cox_x", p)
    order = np.argsort(-tm, kind="stable")   # decreasing time
    Xs, dd = X[order], st[order] == 1

    def ridge_newton():
        b = np.zeros(p)
        old = None
        for it in range(1, 26):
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
        return b, it

    t, (b, it) = best(ridge_newton, reps)
    say("numpy_ridge_newton", t)
    say("numpy_ridge_newton_iter", it)
    save(d, "py_cox_coef", b)

    sub = PHReg(tm[:m], X[:m], status=st[:m], ties="breslow")
    t, r = best(lambda: sub.fit_regularized(alpha=0.5 / m, L1_wt=0), 1)  # seconds: one run
    say("statsmodels_ridge", t)
    save(d, "py_sub_coef", r.params)

    # ---- Weibull regression
    yy, ws = load(d, "weib_y"), load(d, "weib_status")
    n = yy.shape[0]
    Z = np.column_stack([np.ones(n), load(d, "weib_x", 2)])
    q = 3
    ev = ws == 1

    def negll(par):
        eta = Z @ par[:q]
        ls = par[q]
        z = (yy - eta) / np.exp(ls)
        w = np.exp(z)
        return -np.sum(np.where(ev, z - w - ls, -w))

    def grad(par):
        eta = Z @ par[:q]
        ls = par[q]
        s = np.exp(ls)
        z = (yy - eta) / s
        w = np.exp(z)
        dz = np.where(ev, 1 - w, -w)      # d g / d z
        g_eta = -dz / s
        g_ls = np.where(ev, -dz * z - 1, -dz * z)
        return -np.concatenate([Z.T @ g_eta, [g_ls.sum()]])

    x0 = np.array([yy.mean(), 0, 0, 0])
    t, res = best(lambda: optimize.minimize(negll, x0, jac=grad, method="BFGS"), reps)
    say("weibull_bfgs", t)
    say("weibull_bfgs_iter", res.nit)
    say("weibull_bfgs_nfev", res.nfev)
    say("weibull_bfgs_njev", res.njev)
    save(d, "py_weib", np.concatenate([res.x, [-res.fun]]))


if __name__ == "__main__":
    main()
