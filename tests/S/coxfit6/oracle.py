# Independent values for the mixed-effects Cox transcripts: the weighted,
# stratified partial likelihood (Breslow or Efron ties, optionally with entry
# times) written in NumPy with dense indicator columns for the random
# effects, the Gaussian penalty b' Sigma^-1 b / 2 subtracted, and the maximum
# found with scipy.optimize.  The information of the random block at the
# optimum comes from central second differences.  Prints S assignments.
import numpy as np
from scipy import optimize

rng = np.random.default_rng(4747)   # the data of the penalised Cox tests
n = 30
x1 = np.round(rng.normal(size=n), 2)
x2 = np.round(rng.uniform(0, 2, n), 2)
grp = np.array([1 + (i * 7) % 4 for i in range(n)])
strat = np.array([1] * 16 + [2] * 14)
stop = np.round(rng.uniform(1, 8, n)).astype(float)
start = np.where(np.arange(n) % 3 == 0, np.maximum(stop - np.round(rng.uniform(1, 4, n)), 0), 0.0)
status = (rng.uniform(size=n) < 0.7).astype(float)
wt = np.round(rng.uniform(0.5, 2, n), 2)
g2 = np.arange(n) % 2          # a second grouping factor, 2 levels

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
                ll -= meanwt * np.log(r[R].sum() - method * i / d * r[D].sum())
    return ll

SigA = 0.5 * np.eye(4) + 0.3 * np.ones((4, 4))
SigAi = np.linalg.inv(SigA)

# Model A: right-censored; random intercepts of grp (one block, Sigma_A),
# a random slope on x2 (variance 0.7), fixed x1.  Coefficients b1..b4, s, beta.
def etaA(p):
    return p[grp - 1] + p[4] * x2 + p[5] * x1
def penA(p):
    b = p[:4]
    return -0.5 * b @ SigAi @ b - 0.5 * p[4] ** 2 / 0.7
# Model B: counting process; random intercepts of grp (Sigma_A) and of g2
# (variance 0.5 each), fixed x1, x2.  Coefficients b1..b4, c1, c2, beta1, beta2.
def etaB(p):
    return p[grp - 1] + p[4 + g2] + p[6] * x1 + p[7] * x2
def penB(p):
    b = p[:4]
    return -0.5 * b @ SigAi @ b - 0.5 * np.sum(p[4:6] ** 2) / 0.5

def fit(etaf, penf, k, method, entry):
    f = lambda p: -(pl(etaf(p), wt, method, entry) + penf(p))
    r = optimize.minimize(f, np.zeros(k), method='BFGS', options={'gtol': 1e-10})
    r = optimize.minimize(f, r.x, method='Nelder-Mead',
                          options={'xatol': 1e-12, 'fatol': 1e-15, 'maxiter': 80000, 'maxfev': 80000})
    return r.x, -r.fun

def hess_random(etaf, p, nr, method, entry, h=1e-4):
    f = lambda q: pl(etaf(q), wt, method, entry)
    H = np.zeros((nr, nr))
    for i in range(nr):
        for j in range(nr):
            def at(di, dj):
                q = p.copy(); q[i] += di; q[j] += dj
                return f(q)
            H[i, j] = -(at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (4 * h * h)
    return H

def sv(name, v):
    print("%s <- c(%s)" % (name, ", ".join("%.15g" % a for a in np.atleast_1d(v))))

delta = np.array([0.3, -0.2, 0.1, 0.25, -0.15])
for method in (0, 1):
    p, val = fit(etaA, penA, 6, method, False)
    sv("A%d" % method, list(p) + [val, pl(etaA(p), wt, method, False)])
    q = p.copy(); q[:5] += delta
    Hr = hess_random(etaA, p, 5, method, False)
    Pr = np.zeros((5, 5)); Pr[:4, :4] = SigAi; Pr[4, 4] = 1 / 0.7
    sv("A%d.draw" % method, [pl(etaA(q), wt, method, False), 0.5 * delta @ (Hr + Pr) @ delta])
    p, val = fit(etaB, penB, 8, method, True)
    sv("B%d" % method, list(p) + [val, pl(etaB(p), wt, method, True)])
