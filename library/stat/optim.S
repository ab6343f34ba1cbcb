# General-purpose optimisation: optim minimises an S function of a parameter
# vector by one of five methods.  The objective and gradient are called as
# fn(par, ...) in a frame of their own; the compiled driver binds the
# parameters to ..par there.  Every control component gets its default here.
optim <- function(par, fn, gr = NULL, ..., method = c("Nelder-Mead", "BFGS", "CG", "L-BFGS-B", "SANN"),
	lower = -Inf, upper = Inf, control = list(), hessian = F)
{
	if(!is.character(method) || length(method) < 1) stop("method must be one of \"Nelder-Mead\", \"BFGS\", \"CG\", \"L-BFGS-B\", \"SANN\"")
	method <- method[1]
	npar <- length(par)
	con <- list(trace = 0, fnscale = 1, parscale = rep(1, npar), ndeps = rep(0.001, npar),
		maxit = 100, abstol = -Inf, reltol = 1.4901161193847656e-08, alpha = 1, beta = 0.5,
		gamma = 2, REPORT = 10, type = 1, lmm = 5, factr = 1e+07, pgtol = 0, tmax = 10, temp = 10)
	if(method == "Nelder-Mead") con$maxit <- 500
	if(method == "SANN") con$maxit <- 10000
	# a mistyped name would be ignored without a word
	unknown <- names(control)[is.na(match(names(control), names(con)))]
	if(length(unknown)) warning(paste("unknown names in control:", paste(unknown, collapse = ", ")))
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

# One-dimensional minimisation (Brent) on [lower, upper]: the compiled
# search returns the abscissae to evaluate, one per call, until it is done.
# A function value for the one-dimensional searches: NA when it is missing
# or not a single value, an infinity held at the largest double of its sign.
.search.value <- function(v)
{
	if(length(v) != 1 || is.na(v)) return(NA)
	if(v == Inf) 1.797693134862315708e308 else if(v == -Inf) -1.797693134862315708e308 else v
}
optimize <- function(f, interval, ..., lower = min(interval), upper = max(interval), maximum = F,
	tol = 0.0001220703125)
{
	if(!missing(interval) && (mode(interval) != "numeric" || length(interval) < 1))
		stop("interval must be numbers: the ends of the range searched")
	if(!.one.number(lower) || !.one.number(upper)) stop("lower and upper must be finite numbers")
	if(lower > upper) stop("lower is greater than upper")
	if(!.one.flag(maximum)) stop("maximum must be TRUE or FALSE")
	# a negative tolerance would never be met
	if(length(tol) != 1 || !is.numeric(tol) || is.na(tol) || tol < 0 || tol == Inf)
		stop("tol must be a non-negative number")
	s <- if(maximum) -1 else 1
	# the search compares values only: an infinite one is held at the
	# largest double of its sign; a missing one cannot be compared
	x <- lower + 0.3819660112501051 * (upper - lower)
	v <- .search.value(s * f(x, ...))
	if(is.na(v)) stop(paste("f() gave a missing value (or not one value) at x =", x))
	ctl <- as.double(c(lower, upper, x, v, tol, 1.4901161193847656e-08))
	status <- 0
	repeat {
		z <- .Fortran("fmin1d", ctl = ctl, status = as.integer(status))
		ctl <- z$ctl
		status <- z$status
		if(status == 0) break
		v <- .search.value(s * f(ctl[1], ...))
		if(is.na(v)) stop(paste("f() gave a missing value (or not one value) at x =", ctl[1]))
		ctl[2] <- v
	}
	obj <- ctl[2]
	if(abs(obj) == 1.797693134862315708e308) obj <- s * f(ctl[1], ...)	# the infinity it held
	if(maximum) list(maximum = ctl[1], objective = -obj)
	else list(minimum = ctl[1], objective = obj)
}
optimise <- optimize

# A root of f between lower and upper (Brent), where f changes sign.
uniroot <- function(f, interval, ..., lower = min(interval), upper = max(interval),
	tol = 0.0001220703125, maxiter = 1000)
{
	if(!missing(interval) && (mode(interval) != "numeric" || length(interval) < 1))
		stop("interval must be numbers: the ends of the range searched")
	if(!.one.number(lower) || !.one.number(upper)) stop("lower and upper must be finite numbers")
	if(length(tol) != 1 || !is.numeric(tol) || is.na(tol) || tol < 0 || tol == Inf)
		stop("tol must be a non-negative number")
	if(length(maxiter) != 1 || is.na(maxiter) || maxiter < 0) stop("maxiter must be a non-negative number")
	fl <- f(lower, ...)
	fu <- f(upper, ...)
	if(length(fl) != 1 || length(fu) != 1) stop("f() values at end points must be single numbers")
	if(is.na(fl) || is.na(fu)) stop("f() values at end points must not be NA")
	if(fl * fu > 0) stop("f() values at end points not of opposite sign")
	# the point of smallest |f| evaluated so far: the answer when maxiter
	# ends the search (the routine's next abscissa has no value yet)
	xbest <- if(abs(fu) < abs(fl)) upper else lower
	fbest <- if(abs(fu) < abs(fl)) fu else fl
	# only the sign of an infinite value matters: it is held at the largest
	# double of that sign
	ctl <- as.double(c(lower, .search.value(fl), upper, .search.value(fu), tol, 2.220446049250313e-16))
	status <- 0
	iter <- 0
	repeat {
		z <- .Fortran("root1d", ctl = ctl, status = as.integer(status))
		ctl <- z$ctl
		status <- z$status
		if(status == 0) break
		if(iter >= maxiter) {
			warning("_NOT_ converged in maxiter iterations")
			return(list(root = xbest, f.root = fbest, iter = iter))
		}
		iter <- iter + 1
		fx <- f(ctl[1], ...)
		v <- .search.value(fx)
		if(is.na(v)) stop(paste("f() gave a missing value (or not one value) at x =", ctl[1]))
		if(abs(fx) < abs(fbest)) {
			xbest <- ctl[1]
			fbest <- fx
		}
		ctl[2] <- v
	}
	froot <- ctl[2]
	if(abs(froot) == 1.797693134862315708e308) froot <- f(ctl[1], ...)	# the infinity it held
	list(root = ctl[1], f.root = froot, iter = iter)
}

# Adaptive quadrature of a vectorised S integrand.  The compiled routines
# hand back the interval to bisect; both halves are evaluated here (at the
# 15 Gauss-Kronrod nodes each, in one call of f) and condensed by qgk15.
# Infinite ranges are mapped onto (0, 1] by x = a + (1 - t)/t and the like.
.qk15.nodes <- c(0, -0.991455371120812639206854697526329, 0.991455371120812639206854697526329,
	-0.949107912342758524526189684047851, 0.949107912342758524526189684047851,
	-0.864864423359769072789712788640926, 0.864864423359769072789712788640926,
	-0.741531185599394439863864773280788, 0.741531185599394439863864773280788,
	-0.586087235467691130294144845693013, 0.586087235467691130294144845693013,
	-0.405845151377397166906606412076961, 0.405845151377397166906606412076961,
	-0.207784955007898467600689403773245, 0.207784955007898467600689403773245)
integrate <- function(f, lower, upper, ..., subdivisions = 100, rel.tol = 0.0001220703125,
	abs.tol = rel.tol, stop.on.error = T)
{
	# The compiled side checks the limits, maps an infinite range to (0, 1]
	# (limits the wrong way round integrate the other way and change the
	# sign), hands back the abscissae in s[[3]] and takes the integrand's
	# values there until the integration ends; s[[4]] is then the result.
	s <- .Call("quad_start", lower, upper, subdivisions, abs.tol, rel.tol, stop.on.error)
	while(length(x <- s[[3]])) s <- .Call("quad_next", s, f(x, ...))
	s[[4]]
}
