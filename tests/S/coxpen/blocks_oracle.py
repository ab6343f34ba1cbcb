# Independent values for blocks.S: a ridge-penalised Cox fit on 700
# observations in two strata, 5 covariates, weights and many tied death
# times.  The data are integer formulas, the same in blocks.S.  The weighted
# stratified partial likelihood with Breslow or Efron ties, its score and
# information are written here in NumPy from their definitions (sums over
# the risk sets of each death time); the penalised maximum is found with
# scipy.optimize.  Prints S assignments.
import numpy as np
from scipy import optimize

n, p, theta = 700, 5, 0.5
i = np.arange(1, n + 1)
X = np.column_stack([((i * (2 * j + 1) * 37 + j * 11 + (i // (j + 2))) % 19 - 9) / 7.0
                     for j in range(1, p + 1)])
stop = (1 + (i * 7 + i // 11) % 29).astype(float)
status = ((i * 5) % 7 < 5).astype(float)
wt = 0.5 + ((i * 3) % 10) / 10.0
strat = np.where(i % 3 == 0, 2, 1)

def parts(beta, method):
    """log PL, score and information at beta."""
    eta = X @ beta
    r = np.exp(eta) * wt
    ll, u, info = 0.0, np.zeros(p), np.zeros((p, p))
    for s in (1, 2):
        ins = strat == s
        for t in np.unique(stop[ins & (status == 1)]):
            D = ins & (status == 1) & (stop == t)
            R = ins & (stop >= t)
            d = D.sum()
            meanwt = wt[D].sum() / d
            ll += np.sum(wt[D] * eta[D])
            u += wt[D] @ X[D]
            s0r, s0d = r[R].sum(), r[D].sum()
            s1r, s1d = r[R] @ X[R], r[D] @ X[D]
            s2r = (X[R] * r[R, None]).T @ X[R]
            s2d = (X[D] * r[D, None]).T @ X[D]
            for k in range(d):
                tmp = method * k / d
                den = s0r - tmp * s0d
                m = (s1r - tmp * s1d) / den
                ll -= meanwt * np.log(den)
                u -= meanwt * m
                info += meanwt * ((s2r - tmp * s2d) / den - np.outer(m, m))
    return ll, u, info

def penalised(beta, method):
    ll, u, info = parts(beta, method)
    return ll - theta / 2 * beta @ beta, u - theta * beta, info + theta * np.eye(p)

def sv(name, v):
    print("%s <- c(%s)" % (name, ", ".join("%.17g" % a for a in np.ravel(v))))

for method in (0, 1):
    # at 0: the score and the inverse of the penalised information
    ll0, u0, i0 = penalised(np.zeros(p), method)
    sv("u0.%d" % method, u0)
    sv("v0.%d" % method, np.linalg.inv(i0))
    # the maximum: Newton's method from the definitions, checked by BFGS
    b = np.zeros(p)
    for _ in range(50):
        ll, u, info = penalised(b, method)
        b = b + np.linalg.solve(info, u)
    r = optimize.minimize(lambda c: -penalised(c, method)[0], np.zeros(p),
                          jac=lambda c: -penalised(c, method)[1], method='BFGS',
                          options={'gtol': 1e-10})
    assert np.max(np.abs(r.x - b)) < 1e-7, (r.x, b)
    ll, u, info = penalised(b, method)
    assert np.max(np.abs(u)) < 1e-9
    sv("beta.%d" % method, b)
    sv("pll.%d" % method, [ll])
    sv("var.%d" % method, np.linalg.inv(info))
