#!/usr/bin/python3
"""An independent re-implementation of the quadrant covariance estimator
(three passes: medians and robust scales, quadrant correlations and their
eigenvectors, robust scales along the eigenvectors) and of the streaming
quantile estimator it reads its quartiles from.

Usage: quadcov_reference.py FILE, FILE holding p, the chunk size, then the
rows (NaN = missing).  Prints the location vector and the covariance matrix
(column-major)."""
import math
import sys

import numpy as np
from scipy.linalg import lapack

IQR_TO_SD = 0.7413011092528006


class StreamQuantile:
    def __init__(self, b, k):
        self.b, self.k = b, k
        self.reset()

    def reset(self):
        self.bufs = [[] for _ in range(self.b)]  # lists of (value, weight)
        self.levels = [0] * self.b
        self.level = 0
        self.count = 0
        self.cur = 0

    def add(self, x):
        self.bufs[self.cur].append((x, 1))
        self.count += 1
        if len(self.bufs[self.cur]) == self.k:
            self.cur += 1
            if self.cur == self.b:
                self.collapse()

    def collapse(self):
        while True:
            a = next((i for i in range(self.b) if self.levels[i] == self.level), 0)
            if a != self.b - 1:
                break
            self.levels[a] += 1
            self.level = self.levels[a]
        W = sum(self.bufs[i][0][1] for i in range(a, self.b))
        pos = []
        for i in range(self.k):
            if W % 2:
                pos.append(i * W + (W + 1) // 2 - 1)
            else:
                pos.append(i * W + W // 2 - 1 + (i % 2))
        vals = sorted((v for i in range(a, self.b) for v in self.bufs[i]), key=lambda t: t[0])
        out, run = [], -1
        for v, w in vals:
            run += w
            if len(out) < self.k and run >= pos[len(out)]:
                out.append((v, W))
        self.bufs[a] = out
        for i in range(a + 1, self.b):
            self.bufs[i] = []
        self.levels[a] += 1
        for i in range(a + 1, self.b):
            self.levels[i] = 0
        self.level = 0
        self.cur = a + 1

    def output(self, probs):
        vals = sorted((v for buf in self.bufs for v in buf), key=lambda t: t[0])
        res = []
        for p in probs:
            target = int(self.count * p)
            if target <= 0:
                res.append(vals[0][0] if vals else 0.0)
                continue
            run = 0
            for v, w in vals:
                run += w
                if run >= target:
                    break
            res.append(v)
        self.reset()
        return res


def chunks(rows, size):
    for i in range(0, len(rows), size):
        yield rows[i:i + size]


def quadcov(rows, p, size):
    q = [StreamQuantile(6, 11914) for _ in range(p)]
    for ch in chunks(rows, size):
        for i in range(p):
            for r in ch:
                if not math.isnan(r[i]):
                    q[i].add(r[i])
    loc, sc = [], []
    for i in range(p):
        a, m, c = q[i].output([0.25, 0.5, 0.75])
        loc.append(m)
        sc.append((c - a) * IQR_TO_SD)
    counts = {}
    for ch in chunks(rows, size):
        for i in range(p):
            for k in range(i + 1, p):
                cnt = counts.setdefault((i, k), [0, 0, 0, 0])
                for r in ch:
                    a, b = r[i], r[k]
                    if math.isnan(a) or math.isnan(b):
                        continue
                    if a > loc[i]:
                        if b > loc[k]:
                            cnt[0] += 1
                        elif b < loc[k]:
                            cnt[3] += 1
                    elif a < loc[i]:
                        if b > loc[k]:
                            cnt[1] += 1
                        elif b < loc[k]:
                            cnt[2] += 1
    E = np.zeros((p, p))
    for j in range(p):
        E[j, j] = sc[j] ** 2
        for k in range(j + 1, p):
            pp, mp, mm, pm = counts[(j, k)]
            t = pp + mp + mm + pm
            r = math.sin(((pp + mm) - (mp + pm)) / t * math.pi * 0.5) if t else 0.0
            if r > 0.999999999:
                r = 0.0
            E[j, k] = E[k, j] = r * sc[j] * sc[k]
    w, V, info = lapack.dsyev(E, compute_v=1, lower=0)
    assert info == 0
    V = V[:, ::-1]
    for ch in chunks(rows, size):
        proj = np.array(ch) @ V
        for i in range(p):
            for v in proj[:, i]:
                if not math.isnan(v):
                    q[i].add(v)
    s2 = []
    for i in range(p):
        a, c = q[i].output([0.25, 0.75])
        s2.append((c - a) * IQR_TO_SD)
    s2.sort(reverse=True)
    C = V @ np.diag(np.array(s2) ** 2) @ V.T
    return loc, C


def main():
    x = np.loadtxt(sys.argv[1])
    p, size = int(x[0]), int(x[1])
    rows = [list(r) for r in x[2:].reshape((-1, p))]
    loc, C = quadcov(rows, p, size)
    print(" ".join(repr(float(v)) for v in list(loc) + list(C.T.ravel())))


if __name__ == "__main__":
    main()
