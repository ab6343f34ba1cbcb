#!/usr/bin/python3
# Writes exact_table.txt: reference values for the exact test distributions,
# from brute-force enumeration (rank sums, signed ranks, two-sample
# Kolmogorov-Smirnov, Fisher's test on r x c tables) and from SciPy used as
# a black box (one-sample Kolmogorov-Smirnov, Shapiro-Wilk, studentised
# range, noncentral chi-square and F, bivariate normal by quadrature).
#   /usr/bin/python3 make_exact_table.py > exact_table.txt
import itertools, math
import numpy as np
from scipy import stats as st, integrate

out = []
def row(*v):
    out.append(" ".join(repr(x) if isinstance(x, float) else str(x) for x in v))

# Rank-sum frequencies w(m, n, k): subsets of size n of 1..m+n summing to k.
for m, n in [(2, 2), (3, 5), (6, 4), (0, 3), (4, 0), (7, 7)]:
    counts = {}
    for c in itertools.combinations(range(1, m + n + 1), n):
        counts[sum(c)] = counts.get(sum(c), 0) + 1
    lo, hi = n * (n + 1) // 2 - 1, n * (n + 1) // 2 + m * n + 1
    for k in range(lo, hi + 1):
        row("wilcox", m, n, k, counts.get(k, 0))
# Signed-rank cdf by enumeration of sign patterns.
for n in [0, 1, 3, 6, 10]:
    tot = n * (n + 1) // 2
    cnt = [0] * (tot + 1)
    for signs in itertools.product([0, 1], repeat=n):
        cnt[sum((i + 1) for i, s in enumerate(signs) if s)] += 1
    acc = 0
    for j in range(tot + 1):
        acc += cnt[j]
        row("signrank", n, j, acc / 2.0 ** n)
# Two-sample KS: P(D <= d) over all arrangements of the pooled sample.
for m, n in [(1, 1), (3, 4), (5, 5), (6, 8)]:
    ds = {}
    for pos in itertools.combinations(range(m + n), m):
        s = set(pos); a = b = 0; dmax = 0
        for i in range(m + n):
            if i in s: a += 1
            else: b += 1
            dmax = max(dmax, abs(a * n - b * m))
        ds[dmax] = ds.get(dmax, 0) + 1
    total = math.comb(m + n, m)
    for q in sorted(ds):
        le = sum(v for k, v in ds.items() if k <= q)
        row("ks2", m, n, float(q) / (m * n), le / total)
# One-sample KS: two-sided exact cdf, one-sided upper tail, limiting tail.
for n in [2, 5, 10, 30, 100, 140]:
    for d in [0.05, 0.1, 0.2, 0.35, 0.6, 0.95]:
        row("pks2", n, float(d), float(st.kstwo.cdf(d, n)))
        row("birn", n, float(d), float(st.ksone.sf(d, n)))
# Sizes where the binomial coefficients leave the double range.
for n in [1001, 1500, 20000, 100000]:
    for d in [0.01, 0.03, 0.1, 0.5]:
        row("birnbig", n, float(d), float(st.ksone.sf(d, n)))
for x in [0.3, 0.5, 0.8, 1.0, 1.36, 2.0, 3.0]:
    row("smirnov", float(x), float(st.kstwobign.sf(x)))
# Shapiro-Wilk (SciPy's swilk, single precision) on fixed samples.
rs = np.random.RandomState(12)
samples = [rs.normal(size=n) for n in [4, 5, 7, 11, 12, 20, 50, 200]]
samples += [rs.exponential(size=30), np.array([1.0, 2.0, 4.0]), np.array([3.0, 1.0, 2.0, 7.0, 7.5])]
for smp in samples:
    smp = np.sort(smp)
    w, p = st.shapiro(smp)
    row("shapiro", len(smp), float(w), float(p), " ".join(repr(float(v)) for v in smp))
# Studentised range quantiles.
for r, nu, a in [(2, 10, 0.05), (3, 20, 0.05), (5, 12, 0.01), (10, 30, 0.05), (4, 60, 0.1)]:
    row("qtukey", float(r), float(nu), float(a), float(st.studentized_range.ppf(1 - a, r, nu)))
# Noncentral chi-square and beta (through noncentral F) with their start terms.
for df, lam, x in [(3.0, 2.0, 4.0), (5.0, 10.0, 12.0), (1.0, 0.5, 0.2), (10.0, 40.0, 60.0)]:
    k = int(lam)
    I = st.chi2.cdf(x, df + 2 * k)
    G = st.chi2.cdf(x, df + 2 * k - 2) - I if k > 0 else (x / 2) ** (df / 2 - 1) * math.exp(-x / 2) / math.gamma(df / 2)
    P = st.poisson.pmf(k, lam)
    row("ncchisq", k, float(I), float(G), float(P), x, lam, df, float(st.ncx2.cdf(x, df, 2 * lam)))
for a, b, lam, x in [(2.0, 3.0, 1.5, 0.4), (5.0, 2.0, 8.0, 0.8), (0.5, 4.0, 3.0, 0.1)]:
    k = int(lam)
    I = st.beta.cdf(x, a + k, b)
    G = I - st.beta.cdf(x, a + k + 1, b)
    P = st.poisson.pmf(k, lam)
    F = (x / (1 - x)) * (b / a)
    row("ncbeta", k, float(I), float(G), float(P), x, lam, a, b, float(st.ncf.cdf(F, 2 * a, 2 * b, 2 * lam)))
# Bivariate normal upper orthant by quadrature:
#   P(X >= h, Y >= k) = int_h^inf phi(x) (1 - Phi((k - r x)/sqrt(1 - r^2))) dx.
for h, k, r in [(0.5, -0.3, 0.4), (1.2, 1.7, -0.6), (-1.0, -2.0, 0.9), (0.0, 0.8, 0.3), (2.5, 0.1, -0.95)]:
    s = math.sqrt(1 - r * r)
    v, _ = integrate.quad(lambda x: st.norm.pdf(x) * st.norm.sf((k - r * x) / s), h, np.inf,
                          epsabs=1e-15, epsrel=1e-13)
    row("bivnorm", h, k, r, float(v))
# Fisher's exact test: sum of the probabilities of the tables with the same
# margins that are no more probable than the observed one.
def fisher(tab):
    tab = np.array(tab)
    R, C = tab.shape
    rows_, cols = tab.sum(1), tab.sum(0)
    N = tab.sum()
    def logp(t):
        return (sum(math.lgamma(r + 1) for r in rows_) + sum(math.lgamma(c + 1) for c in cols)
                - math.lgamma(N + 1) - sum(math.lgamma(v + 1) for v in np.ravel(t)))
    obs = logp(tab)
    total = 0.0
    def rec(j, left, cur):
        nonlocal total
        if j == C - 1:
            col = left
            t = np.array(cur + [col]).T
            lp = logp(t)
            if lp <= obs * (1 - 1e-7) if obs < 0 else lp <= obs + 1e-7:
                total += math.exp(lp)
            return
        for col in itertools.product(*[range(min(l, cols[j]) + 1) for l in left]):
            if sum(col) != cols[j]:
                continue
            rec(j + 1, [l - c for l, c in zip(left, col)], cur + [list(col)])
    rec(0, list(rows_), [])
    return total
for tab in [[[3, 0], [0, 3]], [[1, 0], [0, 1]], [[2, 5], [4, 1]], [[3, 1, 2], [0, 4, 1]],
            [[2, 1, 0], [1, 3, 1], [0, 1, 4]], [[1, 2, 3, 1], [3, 0, 1, 2]], [[4, 0, 2], [0, 3, 1], [1, 0, 0], [2, 2, 3]],
            [[2, 0, 3, 1], [1, 4, 0, 2], [0, 1, 2, 3]], [[3, 1, 0, 1], [0, 2, 2, 0], [1, 0, 3, 1], [0, 2, 1, 3]]]:
    t = np.array(tab)
    row("fisher", t.shape[0], t.shape[1], " ".join(str(v) for v in t.T.ravel()), float(fisher(tab)))
print("\n".join(out))
