# Adaptive quadrature.  Exact values: 2, 2, 1 and sqrt(pi); SciPy's quad
# (black box) agrees with each to 1e-10 or better.  A finite range has no
# extrapolation, so x^(-1/2) on (0, 1] stops once the error estimate is
# below rel.tol times 2 (2.4e-4).
z <- integrate(sin, 0, pi)
c(abs(z$value - 2) < 1e-12, abs(z$value - 2) <= z$abs.error, z$message == "OK")
z <- integrate(function(x) 1/sqrt(x), 0, 1)
c(abs(z$value - 2) < 2.5e-4, abs(z$value - 2) <= z$abs.error, z$abs.error < 2.5e-4)
z <- integrate(function(x) exp(-x), 0, Inf)
c(abs(z$value - 1) < 1e-8, abs(z$value - 1) <= z$abs.error)
z <- integrate(function(x) exp(-x^2), -Inf, Inf)
c(abs(z$value - sqrt(pi)) < 1e-8, abs(z$value - sqrt(pi)) <= z$abs.error)
z <- integrate(function(x) exp(x), -Inf, 0)
abs(z$value - 1) < 1e-8
# reversed limits change the sign; extra arguments reach f
z <- integrate(function(x, k) x^k, 1, 0, k = 3)
abs(z$value + 0.25) < 1e-14
# an integrand that itself integrates: the integral of x y over the unit square is 1/4
inner <- function(y) { v <- y; for(i in seq(along = y)) v[i] <- integrate(function(x, y) x * y, 0, 1, y = y[i])$value; v }
abs(integrate(inner, 0, 1)$value - 0.25) < 1e-12
# an infinite limit given first: the integral of exp(x) from 0 down to -Inf
# is -1, of exp(-x^2) from Inf to -Inf -sqrt(pi), of exp(-x) from Inf to 2
# -exp(-2)
z <- integrate(function(x) exp(x), 0, -Inf)
abs(z$value + 1) < 1e-8
z <- integrate(function(x) exp(-x^2), Inf, -Inf)
abs(z$value + sqrt(pi)) < 1e-8
z <- integrate(function(x) exp(-x), Inf, 2)
abs(z$value + exp(-2)) < 1e-8
# an integrand that is not vectorised, one that is not finite, and bad limits
integrate(function(x) 1, 0, 1)
integrate(function(x) sqrt(x), -1, 1)
integrate(function(x) x, Inf, Inf)
integrate(function(x) x, 0, 1, subdivisions = 0)
# divergence and the subdivision limit
integrate(function(x) 1/x, 0, 1)
integrate(function(x) sin(1/x), 0.001, 1, subdivisions = 3)
z <- integrate(function(x) sin(1/x), 0.001, 1, subdivisions = 3, stop.on.error = F)
c(z$subdivisions, z$message == "maximum number of subdivisions reached")
# The compiled routines by hand.
q1f <- function(ctl, status, last, result, abserr, limit = 10)
	.Fortran("quad1f", ctl = as.double(ctl), status = as.integer(status), last = as.integer(last),
		result = as.double(result), abserr = as.double(abserr), alist = double(limit),
		blist = double(limit), rlist = double(limit), elist = double(limit), iord = integer(limit),
		iroff = integer(2))[c("status", "last", "result", "abserr")]
# a first error of 0 ends at once with status 0
q1f(c(10, 0, 1, 1e-8, 1e-8, 0, 0, 0), 0, 0, 0, 0)
# a limit of 1: status 1 with the first estimate
q1f(c(1, 0, 1, 1e-8, 1e-8, 1, 0.5, 0), 0, 0, 0.5, 0.1)
# an invalid entry status is answered with 4 and nothing else changes
q1f(c(10, 0, 1, 1e-8, 1e-8, 1, 0.5, 0), 3, 7, 0.5, 0.1)
# resuming when the tolerance is already met gives 2
q1f(c(10, 0, 1, 1e-3, 0, 0, 0, 0), -2, 1, 1, 1e-5)
# the 15-point Kronrod rule is exact for degree 22: x^10 on [-1, 1] is 2/11,
# and the 7-point Gauss rule (exact to degree 13) agrees, so the error is 0
# but for the floor of 50 epsilon times resabs
out <- .Fortran("qgk15", c(0, rbind(.qk15.nodes[2 * (1:7)]^10, .qk15.nodes[2 * (1:7) + 1]^10)),
	out = as.double(c(0, 0, 1, 0)))$out
c(abs(out[1] - 2/11) < 1e-15, abs(out[2] - 50 * 2^-52 * 2/11) < 1e-28)
