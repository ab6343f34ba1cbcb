#!/usr/bin/python3
"""Reference timings for the censored-data benchmarks, on the data file the
benchmark wrote (time and status per line): statsmodels' SurvfuncRight, and
the Weibull log-likelihood of right-censored data (log times, smallest
extreme value, scipy.stats) maximised by scipy.optimize.minimize, and BFGS
on a 20-variable quadratic with the objective in Python (per evaluation).  Prints
"name seconds" lines (best of three) and the maximised log-likelihood."""
import sys
import time

import numpy as np
import scipy.optimize as so
import scipy.stats as st
from statsmodels.duration.survfunc import SurvfuncRight

data = np.loadtxt(sys.argv[1])
t, status = data[:, 0], data[:, 1]


def best(f):
    b = float("inf")
    for _ in range(3):
        t0 = time.perf_counter()
        r = f()
        b = min(b, time.perf_counter() - t0)
    return b, r


km, _ = best(lambda: SurvfuncRight(t, status))
y = np.log(t)
exact = status == 1


def negll(th):
    mu, ls = th
    s = np.exp(ls)
    return -(np.sum(st.gumbel_l.logpdf(y[exact], mu, s) - y[exact])
             + np.sum(st.gumbel_l.logsf(y[~exact], mu, s)))


wb, r = best(lambda: so.minimize(negll, [1.0, 0.0], method="Nelder-Mead",
                                 options={"xatol": 1e-6, "fatol": 1e-8}))
n = 0


def q(x):
    global n
    n += 1
    k = np.arange(1, 21)
    return float(np.sum(k * (x - 1) ** 2) + np.sum(x[1:] * x[:-1]))


def bfgs():
    global n
    n = 0
    for _ in range(20):
        so.minimize(q, np.zeros(20), method="BFGS")
    return n


bt, nev = best(bfgs)
print("km", km)
print("bfgs_eval", bt / nev)
print("weibull", wb)
print("loglik", -r.fun)
