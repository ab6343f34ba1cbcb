# Edge cases of the optim driver and its methods.
fr <- function(x) 100 * (x[2] - x[1]^2)^2 + (1 - x[1])^2
grr <- function(x) c(-400 * x[1] * (x[2] - x[1]^2) - 2 * (1 - x[1]), 200 * (x[2] - x[1]^2))
# maxit 0 with BFGS: one evaluation, counts (0, 0), par unchanged
z <- optim(c(-1.2, 1), function(x) { cat("evaluated at", x, "\n"); fr(x) }, grr, method = "BFGS",
	control = list(maxit = 0))
z$par
z$value
z$counts
z$convergence
# a zero gradient at the start: B was just reset, so BFGS ends at once
z <- optim(c(1, 1), fr, grr, method = "BFGS")
z$counts
z$convergence
# method names are exact
optim(1, function(x) x^2, method = "bfgs")
optim(1, function(x) x^2, method = "BFGS ")
# a gradient of the wrong length reports the actual length first
optim(c(1, 2), function(x) sum(x^2), function(x) c(1, 2, 3), method = "BFGS")
# a non-finite difference quotient for the first parameter
optim(c(1, 0), function(x) if(x[1] > 1) Inf else sum(x^2), method = "BFGS")
# objectives of length other than 1, and non-finite starting values
optim(c(1, 0), function(x) x, method = "BFGS")
optim(1, function(x) NA, method = "BFGS")
optim(1, function(x) NA)
optim(1, function(x) NA, function(x) 1, method = "CG")
# bad scales and steps
optim(c(1, 2), fr, control = list(parscale = 1))
optim(c(1, 2), fr, method = "BFGS", control = list(ndeps = 1e-3))
optim(c(1, 2), fr, method = "BFGS", control = list(REPORT = 0))
# SANN with no candidate per temperature would never end
optim(c(1, 2), fr, method = "SANN", control = list(tmax = 0))
# SANN with maxit 1 evaluates once and returns the start
optim(c(1, 2), fr, method = "SANN", control = list(maxit = 1))[1:3]
# CG type 4: with tracing the header comes first, then the error
optim(c(1, 2), fr, grr, method = "CG", control = list(type = 4, trace = 1))
# the compiled driver holds no defaults: a missing component is named;
# the evaluation frame must exist
fg <- list(f = function(x) x[1]^2 * x[2], g = function(x) c(x[2], 2 * x[1]))
direct.optim <- function(...) {
	fr <- new.frame(fg, T)
	z <- .Call("optim", ..., fr)
	clear.frame(fr)
	z
}
direct.hess <- function(...) {
	fr <- new.frame(fg, T)
	z <- .Call("optimhess", ..., fr)
	clear.frame(fr)
	z
}
direct.optim( 1, quote(f(..par)), NULL, "BFGS", list(trace = 0, fnscale = 1, parscale = 1), 0, 0)
.Call("optim", 1, quote(f(..par)), NULL, "BFGS", list(), 0, 0, 99)
# the Hessian estimate comes back as npar^2 numbers, column i the
# difference in parameter i, not symmetrised: for the "gradient"
# (x2, 2 x1) the columns are (0, 2) and (1, 0)
direct.hess( c(1, 1), quote(f(..par)), quote(g(..par)), list(fnscale = 1, parscale = c(1, 1),
	ndeps = c(0.001, 0.001)))
# without a gradient each column costs four evaluations: x1^2 x2 has
# Hessian [2 x2, 2 x1; 2 x1, 0] = [4, 2; 2, 0] at (1, 2)
h <- direct.hess( c(1, 2), quote(f(..par)), NULL, list(fnscale = 1, parscale = c(1, 1),
	ndeps = c(0.001, 0.001)))
max(abs(h - c(4, 2, 2, 0))) < 1e-5
# A Nelder-Mead trace on x^2 from 1 (worked by hand): the simplex {1, 1.1}
# reflects to 0.9 and expands to 0.8, then reflects to 0.6 and expands to
# 0.4; the budget of 4 is then spent (code 1).  The best vertex is the one
# found by the last scan, 0.8, before the final expansion.
z <- optim(1, function(x) x^2, control = list(trace = 1, maxit = 4))
z$par
z$convergence
# an objective that itself calls optim
inner <- function(a) optim(0, function(x, a) (x - a)^2, method = "BFGS", a = a)$value + (a - 3)^2
z <- optim(0, inner, method = "BFGS")
abs(z$par - 3) < 1e-5
