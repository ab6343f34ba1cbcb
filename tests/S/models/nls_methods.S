# The other methods of do_nls and the safety of the model frame.
# Reweighted least squares of a logistic model (statsmodels' GLM gives
# -2.441288, 0.887741).
irls <- function() {
	x <- c(0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5)
	y <- c(0, 0, 1, 0, 0, 1, 1, 0, 1, 1)
	X <- cbind(1, x)
	fr <- new.frame(list(X = X, y = y, beta = c(0, 0), .parameters = "beta",
		.grad.pat = rep(1, 10), .hess.pat = rep(1, 20)), T)
	m <- ~ {
		eta <- as.vector(X %*% beta)
		mu <- 1/(1 + exp(-eta))
		w <- mu * (1 - mu)
		structure(eta + (y - mu)/w, gradient = w, hessian = as.vector(X))
	}
	dims <- .C("setup_nonlin", integer(5), list(m), fr)[[1]]
	z <- .C("do_nls", as.double(c(0, 0)), as.integer(c(2, 1, 10, 0)),
		as.double(c(3, 50, 1/1024, 1e-10, 0)), double(1), list(NULL))
	print(round(z[[1]], 6))
	z[[3]][5]
}
irls()
# Newton-Raphson on an exponential likelihood: the rate is 1/mean(x).
nr <- function() {
	x <- c(0.2, 1.5, 0.7, 2.9, 0.4, 1.1)
	fr <- new.frame(list(x = x, l = 1, .parameters = "l"), T)
	m <- ~ structure(-log(l) + l * x, gradient = x - 1/l, hessian = rep(1/l^2, length(x)))
	.C("setup_nonlin", integer(5), list(m), fr)
	z <- .C("do_nls", as.double(1), as.integer(c(1, 2, 6, 0)), as.double(c(5, 50, 1/1024, 1e-10, 0)),
		double(1), list(NULL))
	c(z[[1]], 1/mean(x), z[[3]][5])
}
nr()
# An objective that never decreases: trials at 1, 1/2, ..., 1/1024, then code 1.
never <- function() {
	fr <- new.frame(list(a = 0, .parameters = "a"), T)
	m <- ~ structure(a, gradient = -1, hessian = 1)
	.C("setup_nonlin", integer(5), list(m), fr)
	tr <- function(inner.outer, iteration, step.factor, ...) {
		if(inner.outer == 0) cat(step.factor, "")
		0
	}
	z <- .C("do_nls", as.double(0), as.integer(c(1, 2, 1, 0)), as.double(c(5, 10, 1/1024, 1e-8, 0)),
		double(1), list(tr))
	cat("\n")
	z[[3]][5]
}
never()
# Multiresponse with one response: the objective is r'r.
mr <- function() {
	x <- c(1, 2, 3, 4)
	y <- c(2.2, 3.9, 6.1, 8.2)
	fr <- new.frame(list(x = x, y = y, b = 1.5, .parameters = "b"), T)
	.C("setup_nonlin", integer(5), list(~ y - b * x), fr)
	z <- .C("do_nls", 1.5, as.integer(c(1, 0, 4, 1)), as.double(c(2, 0, 1/1024, 1e-8, 0)),
		double(2), list(NULL))
	c(z[[4]][1], sum((y - 1.5 * x)^2), z[[3]][5])
}
mr()
# ".varying" flags 1 0 1: two values change elements 1 and 3.
varying <- function() {
	fr <- new.frame(list(p = c(10, 20, 30), .parameters = "p", .varying = c(1, 0, 1)), T)
	.C("setup_nonlin", integer(5), list(~ p - c(1, 2, 3)), fr)
	.C("do_nls", as.double(c(7, 9)), as.integer(c(2, 0, 3, 0)), as.double(c(0, 0, 1/1024, 1e-8, 0)),
		double(9), list(NULL))
	eval(quote(p), fr)
}
varying()
# Flags that do not cover every parameter value are refused.
short <- function() {
	fr <- new.frame(list(p = c(10, 20, 30), .parameters = "p", .varying = c(1, 0)), T)
	.C("setup_nonlin", integer(5), list(~ p - c(1, 2, 3)), fr)
	.C("do_nls", as.double(c(7, 9)), as.integer(c(2, 0, 3, 0)), as.double(c(0, 0, 1/1024, 1e-8, 0)),
		double(9), list(NULL))
}
short()
# The finite-difference gradient leaves the parameters as they were.
diffgrad <- function() {
	fr <- new.frame(list(a = 2, b = 3, x = c(1, 2), .parameters = c("a", "b")), T)
	.C("setup_nonlin", integer(5), list(~ a * x + b * x^2), fr)
	g <- .C("nls_diff_gradient", 2, 2, as.double(c(2, 3)), as.double(c(5, 16)), double(4), 0)[[5]]
	print(round(g, 4))
	c(eval(quote(a), fr), eval(quote(b), fr))
}
diffgrad()
# At derivative level 1 the Hessian length reported is 0.
levels <- function() {
	fr <- new.frame(list(a = 2, x = c(1, 2, 3), .parameters = "a"), T)
	.C("setup_nonlin", integer(5), list(~ structure(a * x, gradient = x, hessian = 0 * x)), fr)
	.C("setup_nonlin", integer(5), list(~ structure(a * x, gradient = x)), fr)[[1]]
}
levels()
# A model that sets up another nonlinear fit while one runs is refused.
nested <- function() {
	fr <- new.frame(list(a = 2, x = c(1, 2, 3), .parameters = "a"), T)
	m <- ~ { if(a != 2) .C("setup_nonlin", integer(5), list(~ a * x), 1); x - a }
	.C("setup_nonlin", integer(5), list(m), fr)
	.C("do_nls", as.double(2), as.integer(c(1, 0, 3, 0)), as.double(c(0, 10, 1/1024, 1e-8, 0)),
		double(6), list(NULL))
}
nested()
# A tracer naming no function runs untraced; a negative tolerance is taken
# by its size; a minimum step factor above 1 stops after the first
# increment's trace call, before any trial.
tracing <- function() {
	x <- c(0, 1, 2, 3, 4, 5, 6, 7)
	y <- c(2.1, 1.49, 1.1, 0.82, 0.6, 0.45, 0.32, 0.25)
	fr <- new.frame(list(x = x, y = y, a = 2, b = 0.3, .parameters = c("a", "b")), T)
	.C("setup_nonlin", integer(5), list(~ y - a * exp(-b * x)), fr)
	z <- .C("do_nls", as.double(c(2, 0.3)), as.integer(c(2, 0, 8, 0)),
		as.double(c(0, 50, 1/1024, -1e-6, 0)), double(24), list("no.such.tracer"))
	print(round(z[[1]], 5))
	tr <- function(inner.outer, ...) { cat(if(inner.outer == 1) "outer" else "inner", "\n"); 0 }
	z <- .C("do_nls", as.double(c(2, 0.3)), as.integer(c(2, 0, 8, 0)),
		as.double(c(0, 50, 2, 1e-6, 0)), double(24), list(tr))
	z[[3]][5]
}
tracing()
# Partially linear columns that are proportional from the start: there are
# no linear coefficients, the fit stops at once with code 3, b stays at its
# start and the coefficients and residuals are missing.
x <- (1:7) / 7 * 5
d <- data.frame(x = x, y = 2.5 * exp(-1.3 * x) + 0.05 * sin(1:7 * 7))
z <- nls(y ~ cbind(exp(-b * x), 2 * exp(-b * x)), d, start = list(b = 1), algorithm = "plinear")
z$convergence
z$parameters
all(is.na(z$residuals))
# Literal constants of the model stay as written from one evaluation to the
# next: exact data 3 exp(-1.2 x) + 2 give back 1.2, 3 and 2.
d <- data.frame(x = x, y = 3 * exp(-1.2 * x) + 2)
z <- nls(y ~ cbind(exp(-b * x), 1), d, start = list(b = 1), algorithm = "plinear")
round(z$parameters, 6)
z <- nls(y ~ cbind(sqrt(b * x), 1), data.frame(x = x, y = 3 * sqrt(1.5 * x) + 2), start = list(b = 1),
	algorithm = "plinear")
round(z$parameters[2:3]^2 * c(z$parameters[1], 1), 6)
z <- nls(y ~ a * exp(-b * x) + 2, d, start = list(a = 1, b = 1))
round(z$parameters, 6)
