#!/usr/bin/python3
# Fixture maker for mclust_models_test.cpp: at every step, merge the pair of
# clusters whose union gives the smallest criterion of the resulting
# partition, each criterion recomputed from its formula in double precision
# with NumPy (brute force over every candidate pair).  Prints the expected
# merge pairs in this system's naming (clusters named by their smallest
# member, 1-based).
import numpy as np

def logvol(x):
    return np.log(np.prod(x.max(0) - x.min(0)))

def noise_term(m, lv):
    return 2 * m * (np.log(m) - lv + 1) if m > 0 else 0.0

def scatter(x, mem):
    y = x[mem] - x[mem].mean(0)
    return y.T @ y

def eig(w):
    return np.sort(np.linalg.eigvalsh(w))[::-1].clip(min=0)

def crit(model, noise, x, part, eta, shape, c2):
    n, p = x.shape
    lv = logvol(x)
    m0 = sum(1 for m in part if len(m) == 1)
    if model == 2:
        S = sum(float(eig(scatter(x, m)) @ (1 / shape)) for m in part if len(m) > 1)
        if not noise:
            return S
        vols = [eig(scatter(x, m))[0] / len(m) for m in part if len(m) > 1]
        return S, vols, m0
    if model == 3:
        def T(m):
            if len(m) == 1:
                return 0.0 if noise else np.log(eta)
            W = np.trace(scatter(x, m))
            return len(m) * np.log((W + eta) / len(m))
        S = sum(T(m) for m in part)
        if not noise:
            return S
        return p * S + (n - m0) * p * (1 - np.log(p)) - noise_term(m0, lv)
    if model == 4:
        W = sum(np.trace(scatter(x, m)) for m in part if len(m) > 1)
        if not noise:
            return W
        M = (n - m0) * p
        return M * (np.log(W / M) + 1) - noise_term(m0, lv)
    if model == 5:
        def R(m):
            if len(m) == 1:
                return 0.0 if noise else np.log(eta)
            w = scatter(x, m)
            k = len(m)
            return k * np.log(np.linalg.det(w / k) + (np.trace(w) + eta) / k)
        S = sum(R(m) for m in part)
        if not noise:
            return S
        return (n - m0) * p + S - noise_term(m0, lv)
    if model == 6:
        T = sum((scatter(x, m) for m in part if len(m) > 1), np.zeros((p, p)))
        v = np.log(np.linalg.det(T) + np.trace(T) + eta)
        if not noise:
            return v
        M = n - m0
        return M * (p * (np.log(M) + 1) + v) - noise_term(m0, lv)

def brute(model, noise, x, eta, shape=None, c2=0.0):
    n, p = x.shape
    part = [[i] for i in range(n)]
    out = []
    lam = None
    for step in range(n - 1):
        best = None
        for i in range(len(part)):
            for j in range(i):
                cand = [m for k, m in enumerate(part) if k not in (i, j)] + [part[i] + part[j]]
                if model == 2 and noise:
                    S, vols, m0 = crit(2, True, x, cand, eta, shape, c2)
                    if step == 0:
                        t = S
                    else:
                        per = p * np.log(lam + eta) + np.log(shape).sum()
                        t = (S + c2) / (c2 + lam) + (n - m0) * per - noise_term(m0, logvol(x))
                else:
                    t = crit(model, noise, x, cand, eta, shape, c2)
                if best is None or t < best[0]:
                    best = (t, i, j)
        _, i, j = best
        a, b = min(part[i]) + 1, min(part[j]) + 1
        out += [min(a, b), max(a, b)]
        part[j] = part[j] + part[i]
        del part[i]
        if model == 2 and noise:
            vols = [eig(scatter(x, m))[0] / len(m) for m in part if len(m) > 1]
            lam = sum(vols) / len(vols)
    return out

X2 = np.array([0.11, 0.93, 2.47, 3.05, 5.61, 5.98, 7.44, 1.72, 9.31,
               4.27, 3.84, 0.52, 1.19, 6.63, 7.35, 2.08, 8.76, 5.14], dtype=np.float32)
X2 = X2.astype(float).reshape(2, 9).T
X3 = np.array([0.3, 1.1, 2.9, 4.2, 5.0, 6.6, 7.1, 9.4,
               2.2, 0.4, 3.7, 1.5, 6.1, 4.8, 8.3, 7.7,
               5.5, 3.1, 0.9, 6.4, 2.6, 8.8, 1.8, 4.6], dtype=np.float32)
X3 = X3.astype(float).reshape(3, 8).T
shape2 = np.array([1.0, 0.5])
for name, x in (("X2", X2), ("X3", X3)):
    p = x.shape[1]
    sh = shape2 if p == 2 else np.array([1.0, 0.5, 0.25])
    for model in (2, 3, 4, 5, 6):
        for noise in (0, 1):
            eta = 1.0 if (model == 3 and not noise) else 1e-6
            print(name, model, noise, "{" + ", ".join(map(str, brute(model, noise, x, eta, sh))) + "}")
