#!/usr/bin/python3
# Writes scipy_table.txt: reference values of the distribution functions,
# quantiles and densities (standard forms) from SciPy, used as a black box.
# Run with Debian's /usr/bin/python3 (python3-scipy):
#   /usr/bin/python3 make_scipy_table.py > scipy_table.txt
# Each line: name x par1 par2 value [density] (par2 0 when unused); the
# quantile rows of continuous distributions add the density at the quantile,
# from which the test derives how finely a search on the probability scale
# pins the quantile down.
import math
from scipy import stats as st

rows = []

def refine(dist, p, *args, **kw):
    # SciPy's ppf is good to about 1e-9 relative for some families (t, F);
    # two Newton steps on SciPy's cdf (sf in the upper half, to keep its
    # digits) make the reference quantile as good as the cdf itself.
    q = dist.ppf(p, *args, **kw)
    for _ in range(2):
        d = dist.pdf(q, *args, **kw)
        if not (d > 0) or not math.isfinite(q):
            break
        if p > 0.5:
            q = q + (dist.sf(q, *args, **kw) - (1 - p)) / d
        else:
            q = q - (dist.cdf(q, *args, **kw) - p) / d
    return q
def add(name, x, a, b, v, dens=None):
    # SciPy's own underflows (log of 0) and subnormal results say nothing
    # about accuracy: leave them out.
    if not math.isfinite(v) or (v != 0 and abs(v) < 1e-300):
        return
    line = "%s %r %r %r %r" % (name, float(x), float(a), float(b), float(v))
    if dens is not None:
        line += " %r" % float(dens)
    rows.append(line)

ps = [1e-10, 1e-4, 0.01, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99, 0.9999]
shapes = [0.3, 0.5, 1, 2.5, 7, 20, 60, 300]

# normal
for z in [-30, -8, -3, -1.96, -0.5, 0, 0.3, 1, 2.5, 6]:
    add("pnorm", z, 0, 0, st.norm.cdf(z))
    add("dnorm", z, 0, 0, st.norm.pdf(z))
    add("lpnorm", z, 0, 0, st.norm.logcdf(z))
    add("lpnormu", z, 0, 0, st.norm.logsf(z))
for p in ps: add("qnorm", p, 0, 0, refine(st.norm, p), st.norm.pdf(refine(st.norm, p)))
# gamma and chi-square
for a in shapes:
    for x in [0.01, 0.2, 0.9, 1, 1.5, 3, 10, 25, 80, 350]:
        add("pgamma", x, a, 0, st.gamma.cdf(x, a))
        add("pgammau", x, a, 0, st.gamma.sf(x, a))
        add("lpgamma", x, a, 0, st.gamma.logcdf(x, a))
        add("lpgammau", x, a, 0, st.gamma.logsf(x, a))
        add("dgamma", x, a, 0, st.gamma.pdf(x, a))
        add("ldgamma", x, a, 0, st.gamma.logpdf(x, a))
        add("pchisq", x, 2 * a, 0, st.chi2.cdf(x, 2 * a))
        add("dchisq", x, 2 * a, 0, st.chi2.pdf(x, 2 * a))
    for p in ps:
        add("qgamma", p, a, 0, refine(st.gamma, p, a), st.gamma.pdf(refine(st.gamma, p, a), a))
        add("qchisq", p, 2 * a, 0, refine(st.chi2, p, 2 * a), st.chi2.pdf(refine(st.chi2, p, 2 * a), 2 * a))
# beta and F
bpairs = [(0.5, 0.5), (1, 1), (2, 3), (0.7, 5), (5, 0.7), (10, 20), (50, 40), (200, 3)]
for a, b in bpairs:
    for x in [0.001, 0.05, 0.2, 0.5, 0.77, 0.95, 0.999]:
        add("pbeta", x, a, b, st.beta.cdf(x, a, b))
        add("pbetau", x, a, b, st.beta.sf(x, a, b))
        add("lpbeta", x, a, b, st.beta.logcdf(x, a, b))
        add("dbeta", x, a, b, st.beta.pdf(x, a, b))
    for p in ps:
        add("qbeta", p, a, b, refine(st.beta, p, a, b), st.beta.pdf(refine(st.beta, p, a, b), a, b))
for m, n in [(1, 1), (2, 5), (5, 2), (10, 30), (3, 200)]:
    for x in [0.05, 0.5, 1, 2, 4, 20]:
        add("pf", x, m, n, st.f.cdf(x, m, n))
        add("df", x, m, n, st.f.pdf(x, m, n))
    for p in ps:
        add("qf", p, m, n, refine(st.f, p, m, n), st.f.pdf(refine(st.f, p, m, n), m, n))
# t
for df in [1, 2, 5, 30, 500, 5000]:
    for x in [-40, -5, -2, -0.5, 0, 0.5, 1.7, 3, 12]:
        add("pt", x, df, 0, st.t.cdf(x, df))
        add("dt", x, df, 0, st.t.pdf(x, df))
    for p in ps:
        add("qt", p, df, 0, refine(st.t, p, df), st.t.pdf(refine(st.t, p, df), df))
# far lower tail of the gamma quantile, checked relatively
for p in [1e-300, 1e-100, 1e-30, 1e-12]:
    for a in [0.1, 0.5, 2, 50, 1e4]:
        add("qgammatail", p, a, 0, st.gamma.ppf(p, a))
# location-scale families in standard form
for z in [-50, -3, -0.5, 0, 0.7, 4, 100]:
    add("pcauchy", z, 0, 0, st.cauchy.cdf(z))
    add("dcauchy", z, 0, 0, st.cauchy.pdf(z))
    add("plogis", z, 0, 0, st.logistic.cdf(z))
    add("dlogis", z, 0, 0, st.logistic.pdf(z))
# far tails of the logistic density, where exp(z) itself overflows
for z in [-800, -600, 30, 600, 800]:
    add("dlogis", z, 0, 0, st.logistic.pdf(z))
    add("ldlogis", z, 0, 0, st.logistic.logpdf(z))
for p in ps:
    add("qcauchy", p, 0, 0, refine(st.cauchy, p), st.cauchy.pdf(refine(st.cauchy, p)))
    add("qlogis", p, 0, 0, refine(st.logistic, p), st.logistic.pdf(refine(st.logistic, p)))
    add("qexp", p, 0, 0, refine(st.expon, p), st.expon.pdf(refine(st.expon, p)))
for y in [0.001, 0.5, 1, 3, 30]:
    add("pexp", y, 0, 0, st.expon.cdf(y))
    add("dexp", y, 0, 0, st.expon.pdf(y))
for ml, sl in [(0, 1), (1.5, 0.3), (-2, 2)]:
    for x in [0.01, 0.5, 1, 3, 40]:
        add("plnorm", x, ml, sl, st.lognorm.cdf(x, sl, scale=math.exp(ml)))
        add("dlnorm", x, ml, sl, st.lognorm.pdf(x, sl, scale=math.exp(ml)))
    for p in ps:
        add("qlnorm", p, ml, sl, refine(st.lognorm, p, sl, scale=math.exp(ml)), st.lognorm.pdf(refine(st.lognorm, p, sl, scale=math.exp(ml)), sl, scale=math.exp(ml)))
for k in [0.5, 1, 2.5]:
    for y in [0.01, 0.5, 1, 2, 5]:
        add("pweibull", y, k, 0, st.weibull_min.cdf(y, k))
        add("dweibull", y, k, 0, st.weibull_min.pdf(y, k))
    # far tail, where y^k overflows
    add("dweibull", 1e200, k, 0, st.weibull_min.pdf(1e200, k))
    for p in ps:
        add("qweibull", p, k, 0, refine(st.weibull_min, p, k), st.weibull_min.pdf(refine(st.weibull_min, p, k), k))
# discrete
for lam in [0.1, 1, 3.5, 8, 40, 1000]:
    for q in [0, 1, 2, 5, 10, 37, 60, 1000, 1100]:
        add("ppois", q, lam, 0, st.poisson.cdf(q, lam))
        add("dpois", q, lam, 0, st.poisson.pmf(q, lam))
    for p in [0.001, 0.1, 0.37, 0.5, 0.8, 0.999]:
        add("qpois", p, lam, 0, st.poisson.ppf(p, lam))
for n, pr in [(1, 0.5), (10, 0.1), (10, 0.9), (50, 0.3), (1000, 0.02), (300, 0.5)]:
    for q in [0, 1, 3, 7, 10, 15, 25, 49, 150]:
        add("pbinom", q, n, pr, st.binom.cdf(q, n, pr))
        if q <= n:
            add("dbinom", q, n, pr, st.binom.pmf(q, n, pr))
    for p in [0.001, 0.1, 0.37, 0.5, 0.8, 0.999]:
        add("qbinom", p, n, pr, st.binom.ppf(p, n, pr))
for pr in [0.05, 0.3, 0.8]:
    for q in [0, 1, 4, 20]:
        add("pgeom", q, pr, 0, st.geom.cdf(q + 1, pr))
        add("dgeom", q, pr, 0, st.geom.pmf(q + 1, pr))
    for p in [0.01, 0.37, 0.9]:
        add("qgeom", p, pr, 0, st.geom.ppf(p, pr) - 1)
for size, pr in [(1, 0.5), (3.5, 0.2), (20, 0.7), (0.4, 0.05)]:
    for q in [0, 1, 4, 20, 150]:
        add("pnbinom", q, size, pr, st.nbinom.cdf(q, size, pr))
        add("dnbinom", q, size, pr, st.nbinom.pmf(q, size, pr))
    for p in [0.001, 0.1, 0.37, 0.5, 0.8, 0.999]:
        add("qnbinom", p, size, pr, st.nbinom.ppf(p, size, pr))
print("\n".join(rows))
