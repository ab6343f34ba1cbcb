#!/usr/bin/python3
# Independent values for the distribution and Bessel transcripts, from SciPy
# and NumPy used as black boxes (Debian's /usr/bin/python3).  Each value is
# printed to 7 significant digits, as the transcripts show them.
from scipy import special as sp, stats as st
import numpy as np

cases = [
    ("pnorm(-1.96)", st.norm.cdf(-1.96)),
    ("pnorm(1, 2, 3)", st.norm.cdf(1, 2, 3)),
    ("qnorm(0.975)", st.norm.ppf(0.975)),
    ("dnorm(0.5)", st.norm.pdf(0.5)),
    ("qbeta(1, 2, 3)", st.beta.ppf(1, 2, 3)),
    ("dbinom(3, 10, 0.4)", st.binom.pmf(3, 10, 0.4)),
    ("ppois(2, 3.5)", st.poisson.cdf(2, 3.5)),
    ("qt(0.95, 5)", st.t.ppf(0.95, 5)),
    ("pchisq(3.84, 1)", st.chi2.cdf(3.84, 1)),
    ("pgamma(2, 3)", st.gamma.cdf(2, 3)),
    ("pf(3, 2, 10)", st.f.cdf(3, 2, 10)),
    ("pnorm(1.5, lower.tail = F)", st.norm.sf(1.5)),
    ("pnorm(-3, log.p = T)", st.norm.logcdf(-3)),
    ("pgamma(2, 3, lower.tail = F)", st.gamma.sf(2, 3)),
    ("pexp(1, 2)", st.expon.cdf(1, scale=0.5)),
    ("pweibull(2, 1.5, 3)", st.weibull_min.cdf(2, 1.5, scale=3)),
    ("dunif(0.3, 0, 2)", st.uniform.pdf(0.3, 0, 2)),
    ("pcauchy(1, 0, 2)", st.cauchy.cdf(1, 0, 2)),
    ("qlogis(0.3, 1, 2)", st.logistic.ppf(0.3, 1, 2)),
    ("dlnorm(2, 0, 0.5)", st.lognorm.pdf(2, 0.5)),
    ("dgeom(3, 0.3)", st.geom.pmf(3, 0.3, loc=-1)),   # failures before the first success
    ("pnbinom(4, 3, 0.5)", st.nbinom.cdf(4, 3, 0.5)),
    ("dnorm(1, log = T)", st.norm.logpdf(1)),
    ("pnorm(2)", st.norm.cdf(2)),
    ("pnorm(1, 0, 2)", st.norm.cdf(1, 0, 2)),
    ("dpois(0, 2)", st.poisson.pmf(0, 2)),
    ("besselI(1, 0)", sp.iv(0, 1)),
    ("besselJ(2.5, 1)", sp.jv(1, 2.5)),
    ("besselK(2, 0.5)", sp.kv(0.5, 2)),
    ("besselY(3.3, 2)", sp.yv(2, 3.3)),
    ("besselI(1000, 0, T)", sp.ive(0, 1000)),
]
for text, v in cases:
    print(f"{text:32s} {v:.7g}")

# Least squares of y on cbind(1, 1:5, 2 * (1:5)): the third column is twice
# the second, so the fit keeps the first two.
X = np.column_stack([np.ones(5), np.arange(1, 6), 2 * np.arange(1, 6)])
y = np.array([2, 4, 5, 4, 5.0])
b, _, rank, _ = np.linalg.lstsq(X[:, :2], y, rcond=None)
print("rank", np.linalg.matrix_rank(X), "coef", b, "residuals", y - X[:, :2] @ b)

# Fisher's exact test, two-sided, of the 2 x 2 tables in fisher.S.
for t in ([[3, 0], [0, 3]], [[3, 1], [1, 3]]):
    print("fisher", t, f"{st.fisher_exact(t).pvalue:.7g}")
