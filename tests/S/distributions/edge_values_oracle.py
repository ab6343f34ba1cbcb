#!/usr/bin/python3
"""Reference values for edge_values.S, from mpmath at 60 digits.

Each case is an S expression, the mpmath value and the relative tolerance
of the check; for a log value the tolerance is on the error relative to
max(|value|, 1), the relative error of the value itself.  Running this
script prints edge_values.S:

    /usr/bin/python3 tests/S/distributions/edge_values_oracle.py > tests/S/distributions/edge_values.S
"""
import mpmath as mp

mp.mp.dps = 60
M = mp.mpf
cases = []  # (group comment, [(expr, value, tol, log)])


def group(title, rows):
    cases.append((title, rows))


def logpdf_gamma(x, a):
    return (a - 1) * mp.log(x) - x - mp.loggamma(a)


def log_cdf_gamma(x, a):
    return mp.log(mp.gammainc(a, 0, x, regularized=True))


def qnorm(p):
    p = M(p)
    return mp.findroot(lambda x: mp.log(mp.ncdf(x)) - mp.log(p), -37)


def log_t_pdf(x, n):
    x, n = M(x), M(n)
    return mp.loggamma((n + 1) / 2) - mp.loggamma(n / 2) - ((n + 1) / 2) * mp.log1p(x * x / n) - mp.log(n * mp.pi) / 2


group("Bessel K and Y at tiny arguments: K_1(x) ~ 1/x and Y_1(x) ~ -2/(pi x)"
      " are finite though K_2 or the recurrence's next order is not", [
          ("besselK(1e-200, 1)", mp.besselk(1, M(1e-200)), 1e-13, False),
          ("besselK(1e-300, 1)", mp.besselk(1, M(1e-300)), 1e-13, False),
          ("besselK(1e-300, 1, T)", mp.besselk(1, M(1e-300)) * mp.exp(M(1e-300)), 1e-13, False),
          ("besselK(1e-150, 2)", mp.besselk(2, M(1e-150)), 1e-13, False),
          ("besselY(1e-300, 1)", mp.bessely(1, M(1e-300)), 1e-13, False),
          ("besselY(1e-200, 1.5)", mp.bessely(1.5, M(1e-200)), 1e-13, False),
          ("besselY(1e-120, 2.5)", mp.bessely(2.5, M(1e-120)), 1e-13, False),
      ])
group("the normal quantile below about 1e-305", [
    ("qnorm(5e-324)", qnorm(5e-324), 1e-15, False),
    ("qnorm(1e-310)", qnorm(1e-310), 1e-15, False),
    ("qnorm(1e-307)", qnorm(1e-307), 1e-15, False),
    ("qnorm(5e-324, 1, 2)", 1 + 2 * qnorm(5e-324), 1e-15, False),
])
group("the beta upper tail at a tiny first shape is not one minus a number near one;"
      " a point of 5e-324 keeps its digits", [
          ("pbeta(0.1, 1e-10, 5, lower.tail = F)", mp.betainc(5, M(1e-10), 0, 1 - M(0.1), regularized=True), 1e-14, False),
          ("pbeta(0.1, 1e-3, 5, lower.tail = F)", mp.betainc(5, M(1e-3), 0, 1 - M(0.1), regularized=True), 1e-14, False),
          ("pbeta(0.1, 1e-10, 5, log.p = T)", mp.log(mp.betainc(M(1e-10), 5, 0, M(0.1), regularized=True)), 1e-15, True),
          ("pbeta(5e-324, 60, 0.5, log.p = T)", mp.log(mp.betainc(60, 0.5, 0, M(5e-324), regularized=True)), 1e-15, True),
          ("pbeta(5e-324, 0.1, 40)", mp.betainc(0.1, 40, 0, M(5e-324), regularized=True), 1e-14, False),
          ("pbeta(5e-324, 30, 30, log.p = T)", mp.log(mp.betainc(30, 30, 0, M(5e-324), regularized=True)), 1e-15, True),
      ])
group("t at huge points and huge degrees of freedom", [
    ("dt(-1e300, 0.1, log = T)", log_t_pdf(-1e300, 0.1), 1e-15, True),
    ("dt(1e200, 3, log = T)", log_t_pdf(1e200, 3), 1e-15, True),
    ("dt(0.5, 1e300)", mp.npdf(0.5), 1e-15, False),
    ("dt(0, 1e20)", mp.exp(log_t_pdf(0, 1e20)), 1e-15, False),
    ("pt(1e-10, 1e300)", mp.ncdf(M(1e-10)), 1e-15, False),
    ("pt(0.5, 1e300)", mp.ncdf(M(0.5)), 1e-15, False),
    ("dcauchy(1e300, log = T)", -mp.log(mp.pi * (1 + M(1e300) ** 2)), 1e-15, True),
])
group("chi-square and F at points below the normal doubles (x / 2 and m x rounded or 0)", [
    ("pchisq(5e-324, 0.001)", mp.gammainc(M(0.0005), 0, M(5e-324) / 2, regularized=True), 1e-14, False),
    ("pchisq(5e-324, 1)", mp.gammainc(M(0.5), 0, M(5e-324) / 2, regularized=True), 1e-13, False),
    ("pchisq(1.5e-323, 0.1)", mp.gammainc(M(0.05), 0, M(1.5e-323) / 2, regularized=True), 1e-14, False),
    ("dchisq(5e-324, 2)", mp.mpf(0.5) * mp.exp(-M(5e-324) / 2), 1e-15, False),
    ("dchisq(5e-324, 1, log = T)", logpdf_gamma(M(5e-324) / 2, M(0.5)) - mp.log(2), 1e-15, True),
    ("dchisq(1.5e-323, 7.5, log = T)", logpdf_gamma(M(1.5e-323) / 2, M(3.75)) - mp.log(2), 1e-15, True),
    ("pf(5e-324, 0.5, 3)", mp.betainc(0.25, 1.5, 0, M(0.5) * M(5e-324) / (M(0.5) * M(5e-324) + 3), regularized=True), 1e-13, False),
    ("pf(5e-324, 0.01, 0.01)", mp.betainc(0.005, 0.005, 0, M(0.01) * M(5e-324) / (M(0.01) * M(5e-324) + M(0.01)), regularized=True), 1e-14, False),
    ("df(2.5e-310, 3, 1e6)", mp.exp(1.5 * mp.log(M(3) / M(1e6)) + 0.5 * mp.log(M(2.5e-310)) - (M(1e6 + 3) / 2) * mp.log1p(3 * M(2.5e-310) / M(1e6)) - mp.log(mp.beta(1.5, 5e5))), 1e-12, False),
])
group("log-normal densities where x sdlog sqrt(2 pi) is below the normal doubles", [
    ("dlnorm(5e-324, 1, 0.5, log = T)", -((mp.log(M(5e-324)) - 1) / 0.5) ** 2 / 2 - mp.log(M(5e-324) * 0.5 * mp.sqrt(2 * mp.pi)), 1e-15, True),
    ("dlnorm(5e-324, log = T)", -mp.log(M(5e-324)) ** 2 / 2 - mp.log(M(5e-324) * mp.sqrt(2 * mp.pi)), 1e-15, True),
    ("dlnorm(5e-324, -700, 3)", mp.npdf((mp.log(M(5e-324)) + 700) / 3) / (M(5e-324) * 3), 1e-12, False),
])
group("the logistic quantile near 1 and at 5e-324", [
    ("qlogis(1 - 2^-53)", mp.log((1 - M(2) ** -53) / M(2) ** -53), 1e-15, False),
    ("qlogis(0.9999999999)", mp.log(M(0.9999999999) / (1 - M(0.9999999999))), 1e-15, False),
    ("qlogis(5e-324)", mp.log(M(5e-324) / (1 - M(5e-324))), 1e-15, False),
    ("qlogis(0.5 + 2^-40, 1, 3)", 1 + 3 * mp.log((M(0.5) + M(2) ** -40) / (M(0.5) - M(2) ** -40)), 1e-13, False),
])
group("gamma: tails below the smallest double as logs, their quantiles, the density at shapes from 31 to 1000", [
    ("pgamma(88000, 1e5, log.p = T)", log_cdf_gamma(88000, 1e5), 1e-15, True),
    ("pgamma(6000, 1e4, log.p = T)", log_cdf_gamma(6000, 1e4), 1e-15, True),
    ("pgamma(112000, 1e5, lower.tail = F, log.p = T)", mp.log(mp.gammainc(1e5, 112000, mp.inf, regularized=True)), 1e-15, True),
    ("qgamma(5e-324, 1e5)", mp.findroot(lambda x: log_cdf_gamma(x, 1e5) - mp.log(M(5e-324)), 88323.39), 1e-15, False),
    ("qchisq(5e-324, 1e4)", 2 * mp.findroot(lambda x: log_cdf_gamma(x, 5000) - mp.log(M(5e-324)), 2750), 1e-14, False),
    ("dgamma(1000, 1000)", mp.exp(logpdf_gamma(M(1000), M(1000))), 1e-15, False),
    ("dgamma(400, 300)", mp.exp(logpdf_gamma(M(400), M(300))), 1e-15, False),
])
def t_cdf(t, n):
    t = M(t)
    h = mp.betainc(M(n) / 2, 0.5, 0, n / (n + t * t), regularized=True) / 2
    return h if t < 0 else 1 - h


def f_density(x, m, n):
    x, m, n = M(x), M(m), M(n)
    return mp.exp((m / 2) * mp.log(m / n) + (m / 2 - 1) * mp.log(x) - ((m + n) / 2) * mp.log1p(m * x / n)
                  - mp.log(mp.beta(m / 2, n / 2)))


def beta_density(x, a, b):
    x = M(x)
    return mp.exp((a - 1) * mp.log(x) + (b - 1) * mp.log1p(-x) - mp.log(mp.beta(a, b)))


group("t quantiles below one degree of freedom (the root of the t integral);"
      " at 1e-10 degrees the quantile of 0.3 lies beyond the largest double", [
          ("qt(0.3, 0.5)", mp.findroot(lambda t: t_cdf(t, 0.5) - M(0.3), -1), 1e-14, False),
          ("qt(0.45, 0.5)", mp.findroot(lambda t: t_cdf(t, 0.5) - M(0.45), -0.2), 1e-14, False),
          ("qt(0.2, 0.9)", mp.findroot(lambda t: t_cdf(t, 0.9) - M(0.2), -1.5), 1e-14, False),
          ("qt(0.6, 0.9)", mp.findroot(lambda t: t_cdf(t, 0.9) - M(0.6), 0.3), 1e-14, False),
      ])
group("beta, binomial, negative binomial and F densities at large shapes and sizes"
      " (at 1e300 against the leading asymptotic terms, whose next terms are"
      " 1e-300 of them)", [
          ("dbeta(0.9, 60, 0.5)", beta_density(0.9, 60, 0.5), 1e-14, False),
          ("dbeta(0.5, 60, 0.5)", beta_density(0.5, 60, 0.5), 1e-14, False),
          ("dbeta(0.3, 400, 700)", beta_density(0.3, 400, 700), 1e-14, False),
          ("dbeta(0.5, 1e300, 1e300)", 2 * mp.sqrt(M(1e300) / mp.pi), 1e-12, False),
          ("dbinom(5e299, 1e300, 0.5)", 1 / mp.sqrt(2 * mp.pi * M(2.5e299)), 1e-12, False),
          ("dnbinom(1e300, 1e300, 0.5)", 1 / (2 * mp.sqrt(mp.pi * M(1e300))), 1e-12, False),
          ("df(40, 100, 0.5)", f_density(40, 100, 0.5), 1e-14, False),
          ("df(1.5, 100, 0.5)", f_density(1.5, 100, 0.5), 1e-14, False),
          ("df(0.7, 30, 45)", f_density(0.7, 30, 45), 1e-14, False),
      ])
group("uniform intervals wider than the largest double", [
    ("punif(5e307, -1e308, 1e308)", M(0.75), 1e-15, False),
    ("qunif(0.75, -1e308, 1e308)", M(5e307), 1e-15, False),
    ("dunif(0, -1e308, 1e308)", 1 / (M(1e308) - M(-1e308)), 1e-14, False),
    ("dunif(0, -1e308, 1e308, log = T)", -mp.log(M(1e308) - M(-1e308)), 1e-15, True),
])
group("the geometric density at a tiny probability: (1 - p)^x with 1 - p rounded", [
    ("dgeom(1e9, 1e-10)", M(1e-10) * mp.exp(M(1e9) * mp.log1p(-M(1e-10))), 1e-14, False),
    ("dgeom(1e12, 1e-13)", M(1e-13) * mp.exp(M(1e12) * mp.log1p(-M(1e-13))), 1e-14, False),
])


def sval(v):
    return mp.nstr(v, 20, min_fixed=-5, max_fixed=5).replace("e+", "e")


print("# Distribution and Bessel functions at their edges: points at 5e-324 and")
print("# 1e300, probabilities below 1e-305 or within an ulp of 1, shapes of")
print("# 1e-10 and degrees of freedom of 1e300.  Reference values from mpmath at")
print("# 60 digits (edge_values_oracle.py, which writes this file).  A log value")
print("# is checked by its error relative to max(|value|, 1).")
print("check <- function(got, ref, tol, logscale) {")
print("\tscale <- abs(ref)")
print("\tscale[logscale & scale < 1] <- 1")
print("\terr <- abs(got - ref) / scale")
print("\tok <- !is.na(err) & abs(got) < Inf & err <= tol")
print("\tif (!all(ok)) print(which(!ok))")
print("\tall(ok)")
print("}")
for title, rows in cases:
    print()
    print("# " + title)
    print("got <- c(" + ",\n\t".join(r[0] for r in rows) + ")")
    print("ref <- c(" + ", ".join(sval(r[1]) for r in rows) + ")")
    print("check(got, ref, c(" + ", ".join(repr(r[2]) for r in rows) + "), c(" +
          ", ".join("T" if r[3] else "F" for r in rows) + "))")
print()
print("# the smallest q with 1 - (1 - p)^(q + 1) >= 5e-324 is 0, not -1")
print("qgeom(5e-324, 0.999999)")
print("# geometric deviates at p = 1e-300 (mean 1e300) were all -Inf")
print("set.seed(3)")
print("g <- rgeom(200, 1e-300)")
print("all(!is.na(g) & abs(g) < Inf & g >= 0) && mean(g) > 1e298 && mean(g) < 1e302")
print("# at 1e-10 degrees of freedom every quantile but the median is infinite")
print("qt(c(0.3, 0.49, 0.51, 0.7), 1e-10)")
print("qt(0.3, 1e-100)")
print("# a uniform interval wider than the largest double draws inside it")
print("set.seed(4)")
print("u <- c(runif(50, -1e308, 1e308), runif(3, c(-1e308, 0), 1e308))")
print("all(abs(u) < 1e308) && any(u < 0) && any(u > 0)")
print("# a Poisson or binomial variance beyond 1e36 rounds every deviate to its")
print("# mean (these were NaN); the smaller means keep their streams")
print("rpois(3, 1e300) == 1e300")
print("rbinom(2, 1e300, 0.5) == 5e299")
print("# a huge size with a small probability (its set-up overflowed to NaN):")
print("# mean and variance n p = 20, ten standard errors allowed")
print("set.seed(8); x <- rbinom(2000, 1e300, 2e-299)")
print("all(!is.na(x)) && abs(mean(x) - 20) < 1 && abs(var(x) - 20) < 7")
print("set.seed(6); a <- rpois(4, 20); set.seed(6); b <- c(rpois(2, 20), rpois(2, 20)); identical(a, b)")
print("# the exact rank distributions: an empty argument gives an empty double")
print("# vector, NaN stays NaN and NA stays NA")
print("dwilcox(numeric(0), 3, 4)")
print("dwilcox(c(0, NA, NaN), 0, 1)")
print("psignrank(c(NaN, NA, 3), 2)")
print("# Bessel K and Y beyond the range of doubles overflow to Inf and -Inf")
print("besselK(c(1e-200, 1e-300), 2.5)")
print("besselY(c(1e-200, 1e-300), 2.5)")
