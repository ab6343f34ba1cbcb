# General-purpose optimisation: optim minimises an S function of a parameter
# vector by one of five methods.  The objective and gradient are called as
# fn(par, ...) in a frame of their own; the compiled driver binds the
# parameters to ..par there.  Every control component gets its default here.
optim <- function(par, fn, gr = NULL, ..., method = c("Nelder-Mead", "BFGS", "CG", "L-BFGS-B", "SANN"),
	lower = -Inf, upper = Inf, control = list(), hessian = F)
{
	method <- method[1]
	npar <- length(par)
	con <- list(trace = 0, fnscale = 1, parscale = rep(1, npar), ndeps = rep(0.001, npar),
		maxit = 100, abstol = -Inf, reltol = 1.4901161193847656e-08, alpha = 1, beta = 0.5,
		gamma = 2, REPORT = 10, type = 1, lmm = 5, factr = 1e+07, pgtol = 0, tmax = 10, temp = 10)
	if(method == "Nelder-Mead") con$maxit <- 500
	if(method == "SANN") con$maxit <- 10000
	for(nm in names(control)) con[[nm]] <- control[[nm]]
	fn1 <- call("fn", quote(..par), ...)
	gr1 <- if(is.null(gr)) NULL else call("gr", quote(..par), ...)
	fr <- new.frame(list(fn = fn, gr = gr), T)
	lower <- as.double(rep(lower, length = npar))
	upper <- as.double(rep(upper, length = npar))
	res <- .Call("optim", par, fn1, gr1, method, con, lower, upper, fr)
	names(res) <- c("par", "value", "counts", "convergence", "message")
	names(res$par) <- names(par)
	names(res$counts) <- c("function", "gradient")
	if(hessian) {
		hess <- .Call("optimhess", res$par, fn1, gr1, con, fr)
		hess <- matrix(hess, npar, npar)
		hess <- 0.5 * (hess + t(hess))
		if(!is.null(names(par))) dimnames(hess) <- list(names(par), names(par))
		res$hessian <- hess
	}
	clear.frame(fr)
	res
}
