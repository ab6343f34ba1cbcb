# Nonlinear least squares: Gauss-Newton and partially linear fits (values
# checked against SciPy's least_squares), convergence codes, set-up errors.
x <- c(0, 1, 2, 3, 4, 5, 6, 7)
y <- c(2.1, 1.49, 1.1, 0.82, 0.6, 0.45, 0.32, 0.25)
d <- data.frame(x = x, y = y)
f <- nls(y ~ a * exp(-b * x), d, start = list(a = 2, b = 0.3))
round(f$parameters, 5)
f$convergence
round(sum(f$residuals^2), 7)
g <- nls(y ~ exp(-b * x), d, start = list(b = 0.3), algorithm = "plinear")
round(g$parameters, 5)
# A model linear in its parameters converges at the second increment.
h <- nls(y ~ a + b * x, d, start = list(a = 1, b = 1), trace = function(inner.outer, iteration, ...)
	{ if(inner.outer == 1) cat("increment", iteration, "\n"); 0 })
round(h$parameters, 5)
nls(y ~ a * exp(-b * x), d, start = list(a = 2, b = 0.3), control = list(maxiter = 0))$convergence
nls(y ~ a * exp(-b * x), d, start = list(a = 2, b = 0.3), control = list(minFactor = 2))$convergence
nls(y ~ a * x + b * x, d, start = list(a = 1, b = 1))$convergence
.C("setup_nonlin", integer(5), list(~ x), 0)
setup.tests <- function() {
	m <- ~ a * x
	attr(m, "hessian") <- T
	fr <- new.frame(list(a = 1, x = 1:3, .parameters = "a"), T)
	print(.C("setup_nonlin", integer(5), list(m), fr))
}
setup.tests()
na.tests <- function(e) {
	fr <- new.frame(list(a = 1, x = 1:5, .parameters = "a"), T)
	.C("setup_nonlin", integer(5), list(e), fr)
}
na.tests(~ a * log(x - 4))
na.tests(~ a * log(x - 2))
na.tests(~ a * x)[[1]][1:3]
method.test <- function() {
	fr <- new.frame(list(a = 1, x = 1:3, .parameters = "a"), T)
	.C("setup_nonlin", integer(5), list(~ a * x), fr)
	.C("do_nls", 1.0, as.integer(c(1, 0, 3, 0)), as.double(c(4, 10, 1/1024, 1e-5, 0)), double(6), list(NULL))
}
method.test()
# An error inside a fit leaves the next fit free to run.
nls(y ~ a * exp(-b * x), d, start = list(a = 2))
round(nls(y ~ a * exp(-b * x), d, start = list(a = 2, b = 0.3))$parameters, 5)
