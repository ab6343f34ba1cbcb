# One-dimensional minimisation and roots.  SciPy's fminbound and brentq
# with the same tolerance 2^-13 (black box) give 0.333333333 and
# 1.41421332, and the maximum of sin on [0, 3] at 1.57079270.
z <- optimize(function(x) (x - 1/3)^2, c(0, 1))
abs(z$minimum - 1/3) < 1e-8
z$objective < 1e-15
z <- optimize(function(x, a) sin(x) + a, c(0, 3), a = 1, maximum = T)
c(abs(z$maximum - pi/2) < 1e-4, abs(z$objective - 2) < 1e-8)
z <- uniroot(function(x) x^2 - 2, c(1, 2))
abs(z$root - 1.41421332) < 1e-8
abs(z$root - sqrt(2)) < 1e-4
uniroot(function(x) x^2 - 2, c(2, 3))
# f(b) = 0 at the start: b comes back at once
.Fortran("root1d", ctl = c(1, -1, 2, 0, 1e-4, 2.2e-16), status = 0L)
# a bracket narrower than 2 tol1: the start comes back at once
.Fortran("fmin1d", ctl = c(0, 1e-5, 0.5e-5, 1, 1e-4, 1e-8), status = 0L)
# |f(a)| < |f(b)|: the ends are swapped, so the first abscissa lies nearer a
# (the secant from (2, 0.5) and (0, -3.5) gives 1.75)
.Fortran("root1d", ctl = c(2, 0.5, 0, -3.5, 1e-4, 2.2e-16), status = 0L)
# searches nest: the objective below finds a root for every a it is given,
# and the outer minimum is at a = 4, where the root is 2
inner <- function(a) (uniroot(function(x, a) x^2 - a, c(0, 10), a = a)$root - 2)^2
z <- optimize(inner, c(1, 9))
abs(z$minimum - 4) < 1e-3
nested <- function(a) optimize(function(x, a) (x - a)^2, c(-10, 10), a = a)$minimum - 1
abs(uniroot(nested, c(-5, 5))$root - 1) < 1e-3
