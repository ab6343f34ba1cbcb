# Expected information matrix of tests/S/timeseries/ahess_cpoly.S: numerical second
# derivatives of the expected exact Gaussian log-likelihood (numpy only).
import numpy as np
s = 4
beta0 = np.array([0.5, -0.3, 0.4, 0.3, 0.2, -0.5])   # AR(2), SAR(1), MA(2), SMA(1)
orders = [2, 1, 2, 1]
def polys(b):
    ar, sar, ma, sma = b[0:2], b[2:3], b[3:5], b[5:6]
    def p(c, step):
        v = np.zeros(step * len(c) + 1); v[0] = 1
        for i, ci in enumerate(c): v[step * (i + 1)] = -ci
        return v
    return np.convolve(p(ar, 1), p(sar, s)), np.convolve(p(ma, 1), p(sma, s))
def acov(b, n, N=6000):
    a, m = polys(b)
    psi = np.zeros(N)
    for k in range(N):
        v = m[k] if k < len(m) else 0.0
        for j in range(1, min(k, len(a) - 1) + 1): v -= a[j] * psi[k - j]
        psi[k] = v
    return np.array([psi[:N - h] @ psi[h:] for h in range(n)])
def Sigma(b, n):
    g = acov(b, n); i = np.arange(n)
    return g[np.abs(i[:, None] - i[None, :])]
def Eloglik(b, S0):
    S = Sigma(b, S0.shape[0])
    sign, ld = np.linalg.slogdet(S)
    return -0.5 * (ld + np.trace(np.linalg.solve(S, S0)))
def hess(n, h=1e-4):
    S0 = Sigma(beta0, n); p = len(beta0); H = np.zeros((p, p))
    f = lambda b: Eloglik(b, S0)
    for i in range(p):
        for j in range(i, p):
            e_i = np.eye(p)[i] * h; e_j = np.eye(p)[j] * h
            H[i, j] = H[j, i] = (f(beta0 + e_i + e_j) - f(beta0 + e_i - e_j) - f(beta0 - e_i + e_j) + f(beta0 - e_i - e_j)) / (4 * h * h)
    return -H
I1, I2 = hess(200), hess(400)
A = (I2 - I1) / 200
np.set_printoptions(precision=10, suppress=True, linewidth=200)
print(A)
print("asym check", np.max(np.abs(A - A.T)))
# small case: SAR 0.4 (period 4) with MA 0.6
print(repr(A.flatten(order='F')))
