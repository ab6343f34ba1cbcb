# A gradient function that gives a missing or infinite value: the methods
# read it as "no descent" and stopped at the start reporting convergence
# (code 0); it is now an error naming the first such component, counted
# from 0 as the finite-difference message counts.  SciPy's BFGS, CG and
# L-BFGS-B do not report success either (gradient_faults_oracle.py).
f <- function(x) sum((x - c(1, 2))^2)
optim(c(0, 0), f, function(x) c(NA, 1), method = "BFGS")
optim(c(0, 0), f, function(x) c(1, Inf), method = "CG")
optim(c(0, 0), f, function(x) c(NaN, 1), method = "L-BFGS-B")
# the Hessian estimate differences the gradient the same way
optim(c(0, 0), f, function(x) if(x[1] > 0) c(NA, 1) else 2 * (x - c(1, 2)), method = "BFGS",
	control = list(maxit = 0), hessian = T)
# with maxit 0 no gradient is asked for: the start comes back
optim(c(0, 0), f, function(x) c(NA, 1), method = "BFGS", control = list(maxit = 0))$value
# a finite gradient still finds the minimum (1, 2)
round(optim(c(0, 0), f, function(x) 2 * (x - c(1, 2)), method = "BFGS")$par, 6)
# A control name that optim does not know was ignored without a word.
z <- optim(c(0, 0), f, method = "BFGS", control = list(maxitt = 5, Trace = 1))
round(z$par, 6)
