# Oracle for chb_extremes.S: Huber and bisquare consistency constants and
# efficiencies at the normal (the integrals of the chb function's
# definitions) for constants far outside the table, by mpmath quadrature at
# 60 digits.  Run with /usr/bin/python3; output pasted into chb_extremes.S.
from mpmath import mp, mpf, quad, npdf, ncdf, nstr
mp.dps = 60
def values(k):
    up = min(k, 60)  # the normal density is 0 to 60 digits beyond
    bh = 2 * quad(lambda z: z * z * npdf(z), [0, up]) + 2 * k * k * ncdf(-k)
    eh = (2 * ncdf(k) - 1) ** 2 / bh
    bb = 2 * quad(lambda z: z * z * (1 - z * z / k / k) ** 4 * npdf(z), [0, up])
    e = 2 * quad(lambda z: z * z * (1 - z * z / k / k) ** 2 * npdf(z), [0, up])
    return [bh, eh, bb, e * e / bb]
for k in ["1e-30", "1e-10", "0.001", "1e4", "1e5", "1e30"]:
    print(k, " ".join(nstr(v, 12) for v in values(mpf(k))))
