# Bounded minimisation of Rosenbrock's function with the optimum on the
# bound x2 <= 0.5, by function values only, with the gradient and with the
# Hessian.  SciPy's L-BFGS-B (black box) gives (0.7085595, 0.5) and
# f = 0.08536051 on the same problem; the PORT tolerances (relative
# function 1e-10, x 1.5e-8) put the solution well inside 6 digits.
fr <- function(x) 100 * (x[2] - x[1]^2)^2 + (1 - x[1])^2
gr <- function(x) c(-400 * x[1] * (x[2] - x[1]^2) - 2 * (1 - x[1]), 200 * (x[2] - x[1]^2))
hs <- function(x) matrix(c(1200 * x[1]^2 - 400 * x[2] + 2, -400 * x[1], -400 * x[1], 200), 2, 2)
r0 <- nlminb(c(-1.2, 1), fr, lower = -10, upper = c(10, 0.5))
round(r0$parameters, 5)
round(r0$objective, 7)
r1 <- nlminb(c(-1.2, 1), fr, gr, lower = -10, upper = c(10, 0.5))
round(r1$parameters, 5)
r2 <- nlminb(c(-1.2, 1), fr, gr, hs, lower = -10, upper = c(10, 0.5))
round(r2$parameters, 5)
# The unconstrained minimum (1, 1) from the classic start.
round(nlminb(c(-1.2, 1), fr, gr)$parameters, 5)
# A start outside the box is projected onto it: the first point evaluated
# is (2, 0.5).
seen <- NULL
f1 <- function(x) {
	if(is.null(seen)) cat("first point:", x, "\n")
	seen <<- x
	fr(x)
}
r <- nlminb(c(5, 5), f1, gr, lower = -2, upper = c(2, 0.5))
round(r$parameters, 5)
# A variable with equal bounds never moves.
r <- nlminb(c(0.3, 0.7), fr, gr, lower = c(-5, 0.7), upper = c(5, 0.7))
r$parameters[2]
round(r$parameters[1], 5)
# Crossed bounds are refused with code 82; an evaluation limit stops with 9.
nlminb(c(0, 0), fr, gr, lower = c(1, 0), upper = c(0, 1))$code
r <- nlminb(c(-1.2, 1), fr, gr, control = list(eval.max = 5))
r$message
