#!/usr/bin/python3
# Writes blocked.S: the centred cross-products of S_Var1_NA (code 0) on
# data that S and Python form identically, compared bit for bit with a
# model of the blocked sums (256-row blocks, block sums added in order)
# written in plain Python floats, and with n - 1 times NumPy's cov.
import numpy as np

def bsum(v):
    total = 0.0
    for b in range(len(v) // 256 + 1):
        s = 0.0
        for t in v[b * 256:(b + 1) * 256]:
            s += t
        total += s
    return total

def data(n, p):
    return [[((k * 37 + 11 * j) % 101) / 7 + 1000 * (j + 1) / 3 for k in range(n)] for j in range(p)]

def model(n, p):
    cols = data(n, p)
    cols = [[v - bsum(c) / n for v in c] for c in cols]
    r = [[0.0] * p for _ in range(p)]
    for i in range(p):
        for j in range(i, p):
            r[i][j] = bsum([a * b for a, b in zip(cols[i], cols[j])])
    if n > 0:
        s = [bsum(c) for c in cols]
        for i in range(p):
            for j in range(i, p):
                r[i][j] -= (s[i] / n) * s[j]
    for i in range(p):
        for j in range(i + 1, p):
            r[j][i] = r[i][j]
    return [r[i][j] for j in range(p) for i in range(p)]  # by columns

out = ["# Centred cross-products under code 0: the bits of the blocked sums",
       "# (n = 255, 256, 257, 512) and n - 1 times the covariance."]
out.append("gen <- function(n, p) { k <- 0:(n - 1); x <- double(0)")
out.append("\tfor(j in 0:(p - 1)) x <- c(x, ((k * 37 + 11 * j) %% 101) / 7 + 1000 * (j + 1) / 3); x }")
for n in (255, 256, 257, 512):
    p = 3
    want = model(n, p)
    cov = (np.cov(np.array(data(n, p))) * (n - 1)).T.flatten().tolist()
    out.append("z <- .C(\"S_Var1_NA\", %d:%d, 3:3, x = gen(%d, 3), nacode = 0:0, integer(3), integer(9), r = double(9))" % (n, n, n))
    out.append("all(z$r == c(%s))" % ", ".join(repr(v) for v in want))
    out.append("max(abs(z$r - c(%s))) < 1e-9 * %d" % (", ".join(repr(v) for v in cov), n))
open("blocked.S", "w").write("\n".join(out) + "\n")
# Whether the blocking changes any bit against one running sum.
for n in (255, 256, 257, 512):
    cols = data(n, 3)
    plain = []
    for c in cols:
        s = 0.0
        for v in c: s += v
        plain.append(s)
    print(n, [bsum(c) == q for c, q in zip(cols, plain)])
