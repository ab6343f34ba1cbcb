#!/usr/bin/python3
# Writes discrete_fit.txt: for each Poisson and binomial parameter set of the
# deviate fit test, the cells of a chi-square test (neighbouring values
# pooled until each cell expects at least 20 of N draws) with their
# probabilities from SciPy, used as a black box, and the chi-square critical
# value at level 1e-6 for the cells' degrees of freedom.
#   /usr/bin/python3 make_discrete_fit.py > discrete_fit.txt
# Lines: "case <family> <a> <b> <N> <cells> <critical>" then one line per
# cell "<lo> <hi> <probability>" (values lo..hi inclusive; the first cell
# starts at 0 and the last runs to infinity, written as -1).
from scipy import stats as st

N = 1000000
cases = [("pois", l, 0) for l in (8, 8.5, 12, 20, 50, 100, 1000)] + \
        [("binom", n, p) for n, p in ((100, .07), (80, .1), (1000, .02), (14, .5), (20, .35),
                                      (3000, .3), (60, .9))]
for fam, a, b in cases:
    dist = st.poisson(a) if fam == "pois" else st.binom(int(a), b)
    hi_end = int(dist.isf(1e-12)) + 2
    cells, lo, acc = [], 0, 0.0
    for k in range(0, hi_end + 1):
        acc += dist.pmf(k)
        if acc * N >= 20 and dist.sf(k) * N >= 20:
            cells.append([lo, k, acc])
            lo, acc = k + 1, 0.0
    cells.append([lo, -1, dist.sf(lo - 1)])
    crit = st.chi2.isf(1e-6, len(cells) - 1)
    print("case %s %.17g %.17g %d %d %.17g" % (fam, a, b, N, len(cells), crit))
    for c in cells:
        print("%d %d %.17g" % (c[0], c[1], c[2]))
