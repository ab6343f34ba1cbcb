# Independent values for weibull.S: extreme-value (and logistic) censored
# regressions with weights, one estimated or one fixed scale, written with
# scipy.stats and maximised with scipy.optimize; the variance is the
# inverse of a central-difference Hessian of the same log-likelihood.
# Prints S assignments (data and reference values).
import numpy as np
from scipy import stats, optimize

rng = np.random.default_rng(4711)
n = 203                                   # not a multiple of four
x = np.round(rng.uniform(-1, 1, n), 3)
y = np.round(0.5 + 0.8 * x + 0.6 * rng.gumbel(size=n) * -1, 3)
st = (rng.uniform(size=n) < 0.7).astype(float)
st[::25] = 2                              # a few left-censored rows
y[100] = 6.0                              # exp(z) far above 700 at the start
st[100] = 1
wt = np.round(rng.uniform(0.5, 2, n), 2)
dists = {1: stats.gumbel_l, 2: stats.logistic}


def loglik(par, d, logsig=None):
    eta = par[0] + par[1] * x
    sig = np.exp(par[2] if logsig is None else logsig)
    z = (y - eta) / sig
    D = dists[d]
    g = np.where(st == 1, D.logpdf(z) - np.log(sig),
                 np.where(st == 0, D.logsf(z), D.logcdf(z)))
    return np.sum(wt * g)


def fit(d, logsig=None):
    k = 3 if logsig is None else 2
    p0 = np.zeros(k)
    p0[0] = np.mean(y)
    f = lambda p: -loglik(p, d, logsig)
    r = optimize.minimize(f, p0, method='BFGS', options={'gtol': 1e-10, 'maxiter': 10000})
    r = optimize.minimize(f, r.x, method='Nelder-Mead',
                          options={'xatol': 1e-11, 'fatol': 1e-13, 'maxiter': 40000, 'maxfev': 40000})
    b = r.x
    h = 1e-4
    H = np.zeros((k, k))
    for i in range(k):
        for j in range(k):
            ei, ej = np.eye(k)[i] * h, np.eye(k)[j] * h
            H[i, j] = (f(b + ei + ej) - f(b + ei - ej) - f(b - ei + ej) + f(b - ei - ej)) / (4 * h * h)
    return b, -r.fun, np.linalg.inv(H)


def sv(name, v):
    print("%s <- c(%s)" % (name, ", ".join("%.15g" % a for a in np.ravel(v))))


sv("x", x); sv("y", y); sv("st", st); sv("wt", wt)
for name, d, ls in (("ev", 1, None), ("evfixed", 1, np.log(1.5)), ("lg", 2, None)):
    b, l, v = fit(d, ls)
    sv("ref." + name, list(b) + [l])
    sv("var." + name, v)
