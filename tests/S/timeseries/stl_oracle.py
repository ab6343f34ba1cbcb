# Writes stl.S: stl_ against statsmodels' STL with the same spans, degrees,
# jumps and iteration counts.
import numpy as np
from statsmodels.tsa.seasonal import STL
def fmt(v): return "c(" + ", ".join(repr(float(a)) for a in v) + ")"
t = np.arange(1, 121)
y = (10 + 0.05*t + 2*np.sin(2*np.pi*t/12) + np.cos(2*np.pi*t/6) + 0.5*np.sin(1.3*t**1.2)).astype(np.float32)
y[30] += 8.0; y[77] -= 5.0
y = y.astype(np.float32)
out = ["""# Seasonal-trend decomposition (stl_) against statsmodels' STL on the same
# single-precision series; tolerance of single precision.
stl <- function(y, np, ns, nt, nl, sd, td, ld, sj, tj, lj, ni, no) {
  n <- length(y)
  .Fortran("stl", as.single(y), as.integer(n), as.integer(np), as.integer(ns), as.integer(nt),
    as.integer(nl), as.integer(sd), as.integer(td), as.integer(ld), as.integer(sj), as.integer(tj),
    as.integer(lj), as.integer(ni), as.integer(no), rw = single(n), season = single(n),
    trend = single(n), single((n + 2 * max(2, np)) * 5), NAOK = T)[c("rw", "season", "trend")]
}
near <- function(a, b, tol) max(abs(a - b)) < tol
"""]
out.append(f"y <- {fmt(y)}\n")
cases = [
  (12, 7, 23, 13, 1, 1, 1, 1, 1, 1, 2, 0),
  (12, 7, 23, 13, 1, 1, 1, 2, 3, 2, 2, 0),
  (12, 11, 19, 13, 0, 1, 0, 1, 1, 1, 1, 0),
  (12, 7, 23, 13, 1, 1, 1, 1, 1, 1, 1, 1),
  (12, 13, 21, 13, 1, 1, 1, 2, 3, 2, 2, 3),
  (6, 35, 9, 7, 1, 0, 1, 5, 2, 7, 1, 2),
]
for (np_, ns, nt, nl, sd, td, ld, sj, tj, lj, ni, no) in cases:
    r = STL(y.astype(float), period=np_, seasonal=ns, trend=nt, low_pass=nl, seasonal_deg=sd,
            trend_deg=td, low_pass_deg=ld, robust=no > 0, seasonal_jump=sj, trend_jump=tj,
            low_pass_jump=lj).fit(inner_iter=ni, outer_iter=no)
    out.append(f"r <- stl(y, {np_}, {ns}, {nt}, {nl}, {sd}, {td}, {ld}, {sj}, {tj}, {lj}, {ni}, {no})\n")
    out.append(f"c(near(r$season, {fmt(r.seasonal)}, 1e-4), near(r$trend, {fmt(r.trend)}, 1e-4), near(r$rw, {fmt(r.weights)}, 1e-4))\n")
open("stl.S", "w").write("".join(out))
extra = """# even spans go up by one and spans below 3 become 3; a period of 1 is taken as 2
a <- stl(y, 12, 6, 22, 12, 1, 1, 1, 1, 1, 1, 2, 1)
b <- stl(y, 12, 7, 23, 13, 1, 1, 1, 1, 1, 1, 2, 1)
identical(a, b)
a <- stl(y, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 0)
b <- stl(y, 2, 3, 3, 3, 1, 1, 1, 1, 1, 1, 2, 0)
identical(a, b)
# a missing value fails as soon as robustness weights are computed
y2 <- y
y2[5] <- NA
r <- stl(y2, 12, 7, 23, 13, 1, 1, 1, 1, 1, 1, 2, 1)
"""
open("stl.S", "a").write(extra)
