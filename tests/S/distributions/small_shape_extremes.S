# Distribution functions at extreme shapes and points, against mpmath at
# 50 to 400 digits (betainc, or the densities' closed forms:
# small_shape_extremes_oracle.py beside this file).  rel is the relative
# error.
rel <- function(x, y) max(abs(x / y - 1))
# Beta near x = 1 with a tiny second shape: the lower tail is one less a
# number near 1.  The continued fraction's value, 1 plus a little, was
# rounded before its logarithm was taken (eight digits kept), and where y
# is far below the shapes' scale the fraction itself lost them (one digit
# at 1 - 2^-53 with shapes 1000 and 1e-300, ten at shape 2e-6).
rel(pbeta(1 - 2^-40, c(1.5, 10), 1e-10), c(2.7112181546800146e-09, 2.4896918937521904e-09)) < 1e-14
rel(pbeta(1 - 2^-40, 1.5, 1e-10, log.p = T), -19.725867799479307) < 1e-15
rel(pbeta(1 - 2^-53, 1000, c(1e-300, 1e-20)), c(2.9252329709126868e-299, 2.9252329709126866e-19)) < 1e-14
rel(pbeta(1 - 1e-7, 10, 2e-6), 2.6577906475746632e-05) < 1e-14
# A tiny first shape: the upper tail, of the size of the shape (NaN at
# x = 1e-300), and both shapes tiny (a log probability above 0 near x = 1)
rel(pbeta(1e-300, 1e-300, 2.5, lower.tail = F), 6.8949515559266695e-298) < 1e-14
rel(pbeta(0.5, 1e-300, 1e-200, lower.tail = F), 1e-100) < 1e-14
rel(pbeta(0.99999, 1e-300, 2e-6, log.p = T), -4.999884872170813e-295) < 1e-12
# F with a tiny denominator degree of freedom: the point of the beta law
# is 1 in doubles and only its complement holds it (0.002 for 1.7e-9)
rel(pf(1e5, 1e10, 1e-10), 1.7327353940343252e-09) < 1e-14
rel(df(2, 1e10, 1e-300, log = T), -692.1618222593336) < 1e-14
# and at a point whose beta argument is below the doubles (above 1, and
# 1e-5 off with the large degree of freedom's lgamma taken alone)
rel(pf(1e-300, c(1e-10, 0.5), 1e10), c(0.99999996430413512, 7.8012450216418622e-76)) < 1e-13
# F densities with both degrees of freedom large: lgamma of the smaller
# half was taken alone (8.4e8 at 1e8), which lost up to eight digits
rel(df(c(1, 1.05, 1), c(1e8, 1e6, 1e6), c(1e8, 1e6, 1e8), log = T),
	c(7.5982546557115647, -292.28362650445191, 5.6372678233877393)) < 1e-14
# Huge shapes: NaN before.  The beta tail far beyond the rule's reach is its
# leading term x^a y^b / (B(a, b) (a - (a + b) x)) (mpmath at 80 digits).
c(pf(2, 1e300, 1e10), pf(1e-10, 1e20, 1e10), pbeta(0.5, 5e19, 5e9))
rel(pbeta(0.5, 5e19, 5e9, log.p = T), -34657358911333746758) < 1e-15
# A narrow Cauchy law far out, 1 / (pi s (1 + z^2)) (0 and -Inf before), and
# Weibull densities whose x / scale leaves the doubles (NaN, -Inf, 0)
rel(dcauchy(c(1, 1e-10), 0, 1e-300), 1 / (pi * c(1e300, 1e280))) < 1e-15
rel(dcauchy(1e10, 0, 1e-300, log = T), log(1e-300) - log(pi) - 2 * log(1e10)) < 1e-15
rel(dweibull(1e-100, 3.5, 2), 3.0935921676911456e-251) < 1e-14
rel(dweibull(1e-300, 2, 1e300, log = T), -2071.6334365140812) < 1e-15
dweibull(1e10, 2, 1e-300, log = T)
