# Penalty callbacks through S_coxfit5_*: what the expression returns is
# checked before anything is written, a returned coef replaces the fit's
# coefficients, and the fit's state is freed by an error and by _c.
tm <- as.double(c(1, 2, 3, 4, 5, 6))
yy <- c(tm, as.double(c(1, 1, 0, 1, 1, 0)))
X <- c(0.5, -1, 0.25, 2, -0.75, 1, 1, 0.5, -0.5, 0.25, 0, -1)
srt <- as.integer(5:0)
# Registration, set-up and iteration from one function, as a modelling
# function does; maxiter < 0 stops after the set-up.
run <- function(expr, maxiter = 0L) {
	fr <- new.frame(list(), T)
	.Call("S_init_coxcall2", fr, 2L, expr)
	a <- .C("S_coxfit5_a", 6L, 2L, yy, X, double(6), rep(1., 6), 6L, srt, double(2), double(2),
		double(2), double(1), 0L, 2L, 0L, 0L, 0L)
	r <- if(maxiter < 0) a else .C("S_coxfit5_b", as.integer(maxiter), 6L, 2L, 6L, double(2),
		double(2), double(4), double(4), 0., 0L, 1e-9, 1e-9, 0L, 0L, double(1), double(2))
	clear.frame(fr)
	r
}
run(quote(list(coef2, 0 * coef2, c(1, 1), 0)))
run(quote(c(coef2, 0 * coef2)))
run(quote(list(coef2, 0, c(1, 1), 0, F)))
run(quote(list(coef2, 0 * coef2, 1:3, 0, F)))
run(quote(list(coef2, 0 * coef2, c(1, 1), 0, c(T, F, T))))
# The error freed the state: _c finds none.
.C("S_coxfit5_c", 6L, 2L, 6L, 0L, double(6))
# A coef of (0.3, -0.2) returned by the expression becomes the fit's: at the
# set-up, and at the pass of maxiter 0 (which then ends at the limit).
r <- run(quote(list(c(0.3, -0.2), 0 * coef2, c(1, 1), 0, F)), -1L)
r[[10]]
r <- run(quote(list(c(0.3, -0.2), 0 * coef2, c(1, 1), 0, F)))
r[[5]]
r[[10]]
# An expression error inside _b frees the state as well.
r <- run(quote(if(any(coef2 != 0)) stop("no") else list(coef2, 0 * coef2, c(1, 1), 0, F)), 3L)
.C("S_coxfit5_c", 6L, 2L, 6L, 0L, double(6))
# A frailty penalty registered for 3 groups cannot serve a fit with 4.
f <- function() {
	fr <- new.frame(list(), T)
	.Call("S_init_coxcall1", fr, 3L, quote(list(coef1, 0 * coef1, rep(1, 3), 0, F)))
	.C("S_coxfit5_a", 6L, 2L, yy, X, double(6), rep(1., 6), 6L, srt, double(2), double(2),
		double(2), double(1), 0L, 1L, 0L, 4L, as.integer(c(1, 2, 3, 4, 1, 2)))
	r <- .C("S_coxfit5_b", 1L, 6L, 2L, 6L, double(2), double(6), double(12), double(12),
		0., 0L, 1e-9, 1e-9, 0L, 4L, double(4), double(6))
	clear.frame(fr)
	r
}
f()
.C("S_coxfit5_b", 1L, 6L, 2L, 6L, double(2), double(6), double(12), double(12),
	0., 0L, 1e-9, 1e-9, 0L, 4L, double(4), double(6))
