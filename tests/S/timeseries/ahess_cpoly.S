# Information matrix of a multiplicative ARMA model (AR 2, seasonal AR 1,
# MA 2, seasonal MA 1, period 4), against numerical second derivatives of
# the expected exact Gaussian log-likelihood (the difference of the
# informations at n = 400 and n = 200, divided by 200).
expect <- matrix(c(1.2896825048, 0.4960317384, -0.1708490558, -1.1046269197, -0.4272613534,
	0.1798053511, 0.4960317384, 1.2896824373, -0.0382701213, -0.4168403827, -1.1046269961,
	0.0652435688, -0.1708490558, -0.0382701213, 1.190476187, -0.15701508, -0.3063395742,
	-0.8333334076, -1.1046269197, -0.4168403827, -0.15701508, 1.2121213278, 0.4545456402,
	0.1360544761, -0.4272613534, -1.1046269961, -0.3063395742, 0.4545456402, 1.212121326,
	0.2721088386, 0.1798053511, 0.0652435688, -0.8333334076, 0.1360544761, 0.2721088386,
	1.3333335378), 6, 6)
h <- .Fortran("ahess", c(0.5, -0.3, 0.4, 0.3, 0.2, -0.5), 6L, as.integer(c(2, 1, 2, 1)), 4L,
	mod = double(6), ang = double(6), amp = double(6), phase = double(6), hess = double(36),
	double(8), integer(4), ier = integer(1))
h$ier
max(abs(matrix(h$hess, 6, 6) - expect)) < 1e-6
# seasonal AR 0.4 at period 4 with MA 0.6: the cross entry is -0.6^3/(1 - 0.4*0.6^4)
g <- .Fortran("ahess", c(0.4, 0.6), 2L, as.integer(c(0, 1, 1, 0)), 4L, mod = double(2),
	ang = double(2), amp = double(2), phase = double(2), hess = double(4), double(4),
	integer(2), ier = integer(1))
abs(g$hess - c(1/(1 - 0.4^2), -0.6^3/(1 - 0.4*0.6^4), -0.6^3/(1 - 0.4*0.6^4), 1/(1 - 0.6^2))) < 1e-12
# a missing coefficient: the zero finder returns its failure code
.Fortran("cpoly", c(1.5, NA, 2.5), c(0.5, 0.5, 0.5), 2L, zr = double(2), zi = double(2),
	fail = integer(1), NAOK = TRUE)$fail
.Fortran("ahess", c(0.5, NA), 2L, as.integer(c(2, 0, 0, 0)), 1L, mod = double(2), ang = double(2),
	amp = double(2), phase = double(2), hess = double(4), double(8), integer(4), ier = integer(1),
	NAOK = TRUE)$ier
