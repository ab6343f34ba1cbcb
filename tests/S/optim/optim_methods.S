# optim on Rosenbrock's function, whose only minimum is (1, 1), from the
# classic start (-1.2, 1).  Each method is held to a tolerance its stopping
# rule allows: near (1, 1) the function is quadratic with Hessian eigenvalues
# 0.4 and 1001.6, so f = 1e-7 (Nelder-Mead's stopping scale with reltol
# 1.5e-8) still allows |x - 1| of about 1e-3.  SciPy's minimize with the
# same methods reaches (1, 1) to within 1e-4 (BFGS, CG) and 1e-4
# (Nelder-Mead), run as a black box.
fr <- function(x) 100 * (x[2] - x[1]^2)^2 + (1 - x[1])^2
grr <- function(x) c(-400 * x[1] * (x[2] - x[1]^2) - 2 * (1 - x[1]), 200 * (x[2] - x[1]^2))
z <- optim(c(-1.2, 1), fr)
c(max(abs(z$par - 1)) < 1e-2, z$value < 1e-6, z$convergence)
z <- optim(c(-1.2, 1), fr, grr, method = "BFGS")
c(max(abs(z$par - 1)) < 1e-4, z$value < 1e-10, z$convergence)
z <- optim(c(-1.2, 1), fr, method = "BFGS")
c(max(abs(z$par - 1)) < 1e-3, z$value < 1e-6, z$convergence)
z <- optim(c(-1.2, 1), fr, grr, method = "CG", control = list(type = 2, maxit = 5000))
c(max(abs(z$par - 1)) < 1e-3, z$value < 1e-6, z$convergence)
z <- optim(c(-1.2, 1), fr, grr, method = "CG", control = list(type = 3, maxit = 5000))
c(max(abs(z$par - 1)) < 1e-3, z$value < 1e-6, z$convergence)
z <- optim(c(-1.2, 1), fr, grr, method = "CG")
c(max(abs(z$par - 1)) < 1e-3, z$value < 1e-6, z$convergence)
# names of par are kept; extra arguments reach fn
z <- optim(c(a = 3), function(x, centre) (x - centre)^2, method = "BFGS", centre = 5)
names(z$par)
abs(z$par - 5) < 1e-6
# SANN from a fixed seed repeats bit for bit; counts are (maxit, NA)
set.seed(11)
a <- optim(c(-1.2, 1), fr, method = "SANN", control = list(maxit = 3000))
set.seed(11)
b <- optim(c(-1.2, 1), fr, method = "SANN", control = list(maxit = 3000))
all(a$par == b$par) && a$value == b$value
a$counts
a$convergence
# the annealing's steps come from the session's stream, which moves on
set.seed(11)
b <- optim(c(-1.2, 1), fr, method = "SANN", control = list(maxit = 3000))
c <- optim(c(-1.2, 1), fr, method = "SANN", control = list(maxit = 3000))
any(b$par != c$par)
# a negative fnscale maximises; the value reported is the objective's own
z <- optim(0, function(x) 3 - (x - 2)^2, method = "BFGS", control = list(fnscale = -1))
c(abs(z$par - 2) < 1e-6, abs(z$value - 3) < 1e-10)
# the Hessian at the minimum is [802 -400; -400 200] (differentiating by hand)
z <- optim(c(1, 1), fr, grr, method = "BFGS", hessian = T)
max(abs(z$hessian - matrix(c(802, -400, -400, 200), 2))) < 1e-3
