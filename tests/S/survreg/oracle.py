# Independent values for the survreg transcripts: the weighted censored
# location-scale likelihood written with scipy.stats and maximised with
# scipy.optimize.  Prints S assignments (data and reference values).
import numpy as np
from scipy import stats, optimize

rng = np.random.default_rng(47)
n = 40
x = np.round(rng.uniform(-1, 1, n), 3)
strat = np.array([1 + (i % 2) for i in range(n)])
st = np.array([i % 4 for i in range(n)], dtype=float)  # 0,1,2,3 in turn
true = 1.0 + 0.8 * x + np.where(strat == 1, 0.5, 0.9) * rng.gumbel(size=n)
y1 = np.round(true, 3)
y2 = np.round(y1 + rng.uniform(0.2, 1.5, n), 3)
wt = np.round(rng.uniform(0.5, 2, n), 2)
dists = {1: stats.gumbel_l, 2: stats.logistic, 3: stats.norm, 4: stats.cauchy}

def loglik(par, d, w, nstrat):
    b0, b1 = par[0], par[1]
    eta = b0 + b1 * x
    if nstrat == 1:
        sig = np.exp(par[2]) * np.ones(n)
    else:
        sig = np.exp(np.where(strat == 1, par[2], par[3]))
    z = (y1 - eta) / sig
    z2 = (y2 - eta) / sig
    D = dists[d]
    g = np.where(st == 1, D.logpdf(z) - np.log(sig),
        np.where(st == 0, D.logsf(z),
        np.where(st == 2, D.logcdf(z),
                 np.log(np.abs(D.cdf(z2) - D.cdf(z))))))
    return np.sum(w * g)

def fit(d, w, nstrat):
    p0 = np.zeros(2 + nstrat)
    p0[0] = np.mean(y1)
    r = optimize.minimize(lambda p: -loglik(p, d, w, nstrat), p0, method='BFGS',
                          options={'gtol': 1e-10, 'maxiter': 10000})
    r = optimize.minimize(lambda p: -loglik(p, d, w, nstrat), r.x, method='Nelder-Mead',
                          options={'xatol': 1e-11, 'fatol': 1e-13, 'maxiter': 40000, 'maxfev': 40000})
    return r.x, -r.fun

def sv(name, v):
    print("%s <- c(%s)" % (name, ", ".join("%.15g" % a for a in v)))

sv("x", x); sv("y1", y1); sv("y2", y2); sv("st", st); sv("wt", wt)
print("strat <- as.integer(c(%s))" % ", ".join(str(s) for s in strat))
for d in (1, 2, 3, 4):
    b, l = fit(d, wt, 2)
    sv("ref2.%d" % d, list(b) + [l])
    b, l = fit(d, np.ones(n), 1)
    sv("ref1.%d" % d, list(b) + [l])

# Penalised fits (Gaussian, weights, two strata scales): a ridge of 0.5 on
# the slope, and a frailty of variance 0.8 on four groups ((i div 3) mod 4).
grp = np.array([(i // 3) % 4 for i in range(n)])
def fit_pen(kind):
    k = 4 if kind == "ridge" else 8
    def negpen(par):
        if kind == "ridge":
            pen = -0.5 / 2 * par[1] ** 2
            off = 0
            p = par
        else:
            f = par[:4]
            p = par[4:]
            off = f[grp]
            pen = -np.sum(f ** 2) / (2 * 0.8)
        b0, b1 = p[0], p[1]
        eta = b0 + b1 * x + off
        sig = np.exp(np.where(strat == 1, p[2], p[3]))
        z = (y1 - eta) / sig
        z2 = (y2 - eta) / sig
        D = stats.norm
        g = np.where(st == 1, D.logpdf(z) - np.log(sig),
            np.where(st == 0, D.logsf(z),
            np.where(st == 2, D.logcdf(z), np.log(np.abs(D.cdf(z2) - D.cdf(z))))))
        return -(np.sum(wt * g) + pen)
    p0 = np.zeros(k)
    r = optimize.minimize(negpen, p0, method='BFGS', options={'gtol': 1e-10, 'maxiter': 10000})
    r = optimize.minimize(negpen, r.x, method='Nelder-Mead',
                          options={'xatol': 1e-11, 'fatol': 1e-13, 'maxiter': 80000, 'maxfev': 80000})
    return list(r.x) + [-r.fun]
sv("ref4.ridge", fit_pen("ridge"))
sv("ref4.frail", fit_pen("frail"))
