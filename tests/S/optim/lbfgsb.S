# L-BFGS-B.  Reference points come from SciPy's minimize(method =
# "L-BFGS-B") with the same factr and pgtol, run as a black box.
fr <- function(x) 100 * (x[2] - x[1]^2)^2 + (1 - x[1])^2
grr <- function(x) c(-400 * x[1] * (x[2] - x[1]^2) - 2 * (1 - x[1]), 200 * (x[2] - x[1]^2))
# unbounded: the minimum (1, 1); factr 1e7 stops at a relative reduction
# of 2.2e-9, where |x - 1| is still about 1e-6 to 1e-4
z <- optim(c(-1.2, 1), fr, grr, method = "L-BFGS-B")
c(max(abs(z$par - 1)) < 1e-4, z$value < 1e-8, z$convergence)
z$message
z <- optim(c(-1.2, 1), fr, method = "L-BFGS-B")
c(max(abs(z$par - 1)) < 1e-3, z$value < 1e-6, z$convergence)
z$counts[1] == z$counts[2]
# a bound holds x2 at 1.5: SciPy stops at (-1.22102624, 1.5), f 4.94122932, 6 evaluations
z <- optim(c(-1.2, 1), fr, grr, method = "L-BFGS-B", lower = c(-2, 1.5), upper = c(2, 3))
c(max(abs(z$par - c(-1.22102624, 1.5))) < 1e-6, abs(z$value - 4.941229318) < 1e-7)
z$counts
# x1 capped at 0.5: the minimum on the edge is (0.5, 0.25) with f 0.25
z <- optim(c(-1.2, 1), fr, grr, method = "L-BFGS-B", lower = c(-2, -1), upper = c(0.5, 2))
c(max(abs(z$par - c(0.5, 0.25))) < 1e-6, abs(z$value - 0.25) < 1e-10)
# five parameters with mixed bounds (none, lower, upper, both);
# SciPy: (1.17530249, -1, 2, 1, -0.5), f 8.10248737
cc <- c(1, -2, 3, 0.5, -1)
f5 <- function(x) sum((x - cc)^2 * 1:5) + x[1] * x[2] + sum(x^4) / 10
g5 <- function(x) {
	g <- 2 * (x - cc) * 1:5 + 4 * x^3 / 10
	g[1] <- g[1] + x[2]
	g[2] <- g[2] + x[1]
	g
}
z <- optim(c(1, 1, 1, 1, 0), f5, g5, method = "L-BFGS-B", lower = c(0, -1, -Inf, 1, -0.5),
	upper = c(2, 1, 2, Inf, 0.5))
c(max(abs(z$par - c(1.17530249, -1, 2, 1, -0.5))) < 1e-6, abs(z$value - 8.10248737) < 1e-7)
# NaN and both infinities count as absent bounds
z <- optim(c(-1.2, 1), fr, grr, method = "L-BFGS-B", lower = c(NaN, -Inf), upper = c(Inf, NaN))
max(abs(z$par - 1)) < 1e-4
# a start outside the box is projected onto it; a fixed variable stays put.
# SciPy also takes 2 iterations and 4 evaluations to (1, 3).
z <- optim(c(5, 5), function(x) sum((x - 1)^2), function(x) 2 * (x - 1), method = "L-BFGS-B",
	lower = c(0, 3), upper = c(2, 3), control = list(trace = 2))
z$par
# with differences, a variable whose bounds coincide has slope 0
z <- optim(c(5, 5), function(x) sum((x - 1)^2), method = "L-BFGS-B", lower = c(0, 3), upper = c(2, 3))
max(abs(z$par - c(1, 3))) < 1e-6
# lmm 0: an input error before any evaluation; the value is NA
z <- optim(c(-1.2, 1), fr, grr, method = "L-BFGS-B", control = list(lmm = 0))
z[c("value", "counts", "convergence", "message")]
# crossed bounds for a variable with both
z <- optim(c(-1.2, 1), fr, grr, method = "L-BFGS-B", lower = c(0, 2), upper = c(1, 1),
	control = list(trace = 2))
cat("\n")
z[c("convergence", "message")]
# maxit 0: the first new iterate already exceeds the limit (code 1)
z <- optim(c(-1.2, 1), fr, grr, method = "L-BFGS-B", control = list(maxit = 0))
z[c("convergence", "message")]
# the start report at trace 2
z <- optim(c(-1.2, 1), fr, grr, method = "L-BFGS-B", control = list(trace = 2, maxit = 0))
# trace 1 reports every REPORT iterations, counting from 0; SciPy's value
# after three iterations is 4.120517097
z <- optim(c(-1.2, 1), fr, grr, method = "L-BFGS-B", control = list(trace = 1, REPORT = 1, maxit = 2))
# REPORT must be positive; fn must stay finite
optim(c(-1.2, 1), fr, grr, method = "L-BFGS-B", control = list(REPORT = 0))
optim(c(-1.2, 1), function(x) if(x[1] > -1) NA else fr(x), grr, method = "L-BFGS-B")
# bounds of the wrong length reach the compiled driver only through .Call
lbfgs.direct <- function(lower, upper) {
	fr0 <- new.frame(list(f = function(x) sum(x^2)), T)
	z <- .Call("optim", c(1, 1), quote(f(..par)), NULL, "L-BFGS-B", list(trace = 0, fnscale = 1,
		parscale = c(1, 1), abstol = 0, reltol = 0, maxit = 10, REPORT = 10, factr = 1e7, pgtol = 0,
		lmm = 5, ndeps = c(1e-3, 1e-3)), lower, upper, fr0)
	clear.frame(fr0)
	z[[1]]
}
lbfgs.direct(c(0, 0), c(1, 1))
lbfgs.direct(0, c(1, 1))
lbfgs.direct(c(0, 0), c(1L, 1L))
