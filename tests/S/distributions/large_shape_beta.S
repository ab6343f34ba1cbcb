# The beta distribution function at large shapes near the mean keeps its
# last digits (reference values from mpmath at 45 digits, checked against
# mpmath's betainc where it converges): the continued fraction loses digits
# there in proportion to sqrt(a + b), and the log-gamma terms of its kernel
# cancel.  The symmetric law is exactly one half at its centre.
rel <- function(x, y) max(abs(x / y - 1))
pbeta(0.5, 10^c(1, 2, 4, 6, 8, 10), 10^c(1, 2, 4, 6, 8, 10)) == 0.5
pbeta(0.5, 1e6, 1e6, lower.tail = F) == 0.5
x <- c(0.4996464466094067, 0.4999964644660941, 0.4999996464466094, 0.4853362886470855,
	0.3333333333333333, 0.011857707509881422, 0.4)
a <- c(100, 1e6, 1e8, 200, 1e6, 60, 20)
b <- c(100, 1e6, 1e8, 210, 2e6, 5000, 30)
lower <- c(0.49601562658058030648, 0.49601064418398755959, 0.49601064369005739686,
	0.46051192799421515975, 0.50005428917072681517, 0.51686281202792740022,
	0.50770019965764800544)
upper <- c(0.50398437341941969352, 0.50398935581601244041, 0.50398935630994260314,
	0.53948807200578484025, 0.49994571082927318483, 0.48313718797207259978,
	0.49229980034235199456)
rel(pbeta(x, a, b), lower) < 3e-15
rel(pbeta(x, a, b, lower.tail = F), upper) < 3e-15
rel(pbeta(x, a, b, log.p = T), log(lower)) < 3e-15
rel(pbeta(0.25, 50, 50), 4.3848470459334600682e-8) < 3e-15
# the negative binomial at its median: P(X <= 999999) = I_1/2(1e6, 1e6) = 1/2
pnbinom(999999, 1e6, 0.5) == 0.5
qnbinom(0.5, c(1e6, 1e4), 0.5)
# the t quantile's far tail at small df, where the beta quantile lies below
# the normal doubles
rel(qt(c(1e-300, 1e-310, 1e-200), c(1.5, 1.9, 1.5)),
	c(-5.2194694273446363294e+199, -9.6582321263017204816e+162, -1.1245005997832135526e+133)) < 1e-13
