# Conjugate gradients report the objective's value at the parameters they
# return.  A line search that takes no interpolation step leaves the
# search's running minimum behind, and the evaluation budget returns the
# point of the last gradient while the search has moved on: the value
# reported was then that of another point (0.2568 for a par whose value
# is 0.01849 in the first case below).  The parameters and counts are as
# before; the minimum 0.01848811019310881 is SciPy's (cg_value_oracle.py).
h <- function(x) sin(x[1]) * cos(x[2]) + 0.1 * sum(x^2)
z <- optim(c(1, 1), h, method = "CG")
c(z$value == h(z$par), abs(z$value - 0.01848811019310881) < 1e-9, z$convergence)
# Rosenbrock's function, each update type, from four starts, with a budget
# of 50 gradients (most runs end on it, code 1)
fr <- function(x) 100 * (x[2] - x[1]^2)^2 + (1 - x[1])^2
grr <- function(x) c(-400 * x[1] * (x[2] - x[1]^2) - 2 * (1 - x[1]), 200 * (x[2] - x[1]^2))
for(st in list(c(-1.2, 1), c(2, 2), c(-2, 3), c(0.5, -1))) for(ty in 1:3) {
	z <- optim(st, fr, grr, method = "CG", control = list(type = ty, maxit = 50))
	print(c(ty, z$value == fr(z$par), z$convergence))
}
