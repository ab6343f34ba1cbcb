# Independent values for the penalised Cox transcripts: the weighted,
# stratified partial likelihood with Breslow or Efron ties (optionally with
# entry times) written in NumPy, a ridge penalty added, and the maximum found
# with scipy.optimize.  Prints S assignments.
import numpy as np
from scipy import optimize

rng = np.random.default_rng(4747)
n = 30
x1 = np.round(rng.normal(size=n), 2)
x2 = np.round(rng.uniform(0, 2, n), 2)
grp = np.array([1 + (i * 7) % 4 for i in range(n)])
strat = np.array([1] * 16 + [2] * 14)
stop = np.round(rng.uniform(1, 8, n)).astype(float)
start = np.where(np.arange(n) % 3 == 0, np.maximum(stop - np.round(rng.uniform(1, 4, n)), 0), 0.0)
status = (rng.uniform(size=n) < 0.7).astype(float)
wt = np.round(rng.uniform(0.5, 2, n), 2)

def pl(eta, w, method, entry):
    ll = 0.0
    for s in (1, 2):
        ins = strat == s
        for t in np.unique(stop[ins & (status == 1)]):
            D = ins & (status == 1) & (stop == t)
            R = ins & (stop >= t) & ((start < t) if entry else True)
            d = D.sum()
            r = np.exp(eta) * w
            meanwt = w[D].sum() / d
            ll += np.sum(w[D] * eta[D])
            for i in range(d):
                tmp = method * i / d
                ll -= meanwt * np.log(r[R].sum() - tmp * r[D].sum())
    return ll

def fit(method, entry, w, theta, frail_theta=None):
    def negpen(par):
        b = par[:2]
        eta = x1 * b[0] + x2 * b[1]
        val = pl_eta = None
        pen = -theta / 2 * np.sum(b ** 2)
        if frail_theta is not None:
            f = par[2:]
            eta = eta + f[grp - 1]
            pen += -np.sum(f ** 2) / (2 * frail_theta)
        return -(pl(eta, w, method, entry) + pen)
    k = 2 if frail_theta is None else 6
    r = optimize.minimize(negpen, np.zeros(k), method='BFGS', options={'gtol': 1e-11})
    r = optimize.minimize(negpen, r.x, method='Nelder-Mead',
                          options={'xatol': 1e-11, 'fatol': 1e-14, 'maxiter': 40000, 'maxfev': 40000})
    return list(r.x) + [-r.fun]

def sv(name, v):
    print("%s <- c(%s)" % (name, ", ".join("%.15g" % a for a in v)))

sv("x1", x1); sv("x2", x2); sv("tstart", start); sv("tstop", stop); sv("st", status); sv("wt", wt)
print("grp <- as.integer(c(%s))" % ", ".join(str(g) for g in grp))
print("strat <- as.integer(c(%s))" % ", ".join(str(g) for g in strat))
for method in (0, 1):
    sv("cox.ridge%d" % method, fit(method, False, wt, 0.5))
    sv("ag.ridge%d" % method, fit(method, True, wt, 0.5))
    sv("cox.frail%d" % method, fit(method, False, np.ones(n), 0.0, 0.8))
    sv("ag.frail%d" % method, fit(method, True, np.ones(n), 0.0, 0.8))
