# Bounded minimisation, bounded nonlinear least squares and model
# minimisation through the PORT optimisers.  The compiled routines work by
# reverse communication: each call returns a request in iv[1] (1: the
# function or residuals at x, 2: the gradient, Hessian or Jacobian, -2: the
# residuals with the Jacobian kept) and S code answers it and calls again.
# Infinite bounds are passed as the largest finite magnitudes.
.port.messages <- c("X-convergence", "relative function convergence",
	"both X-convergence and relative function convergence", "absolute function convergence",
	"singular convergence", "false convergence", "function evaluation limit reached",
	"iteration limit reached")
# The message of a return code: the convergence codes, the failures to
# compute at the start, and the input the optimiser refused (the scale,
# a control value out of range, crossed bounds).
.port.message <- function(code)
{
	if(code >= 3 && code <= 10) .port.messages[code - 2]
	else if(code == 63) "function could not be computed at the start"
	else if(code == 65) "derivatives could not be computed"
	else if(code == 18) "scale must be positive"
	else if(code >= 19 && code <= 50) {
		what <- c("abs.tol", "rel.tol", "x.tol", "step.max")[match(code, c(31, 32, 33, 35))]
		if(is.na(what)) what <- paste("v[", code, "]", sep = "")
		paste("control value", what, "is out of range")
	}
	else if(code == 82) "a lower bound is above its upper bound"
	else paste("optimizer stopped with code", code)
}
# TRUE for a code that says the run never started: no value was computed.
.port.refused <- function(code) code >= 14 && code != 63 && code != 65
# Why the optimisers cannot be given this input, or NULL: missing or
# infinite starting values or scales, missing bounds.
.port.check <- function(x, b, d)
{
	if(.port.bad(x)) "start values must be finite numbers"
	else if(anyMissing(b)) "lower and upper bounds must not be missing"
	else if(.port.bad(d)) "scale must be finite numbers"
	# a positive scale below the smallest normalised double has no finite
	# reciprocal: the optimisers' steps and differences became NaN
	else if(any(d > 0 & d < 2^-1022)) "scale must not lie between 0 and 2.225074e-308 (the smallest normalised double)"
}
.port.bounds <- function(lower, upper, n)
{
	if(!length(lower) || !length(upper) || !.numeric.data(lower) || !.numeric.data(upper)) {
		frame.attr("name.caller") <- T
		stop("lower and upper bounds must be numbers")
	}
	big <- 1.797693e+308
	lo <- rep(as.double(lower), length = n)
	up <- rep(as.double(upper), length = n)
	lo[lo < -big] <- -big
	up[up > big] <- big
	as.double(rbind(lo, up))
}
# The work arrays with the control values set, or why a value cannot be
# used.
.port.control <- function(iv, v, control)
{
	if(!is.null(control) && !is.list(control)) return("control must be a list of control values")
	for(nm in c("eval.max", "iter.max", "abs.tol", "rel.tol", "x.tol", "step.max")) {
		c1 <- control[[nm]]
		if(!is.null(c1) && (length(c1) != 1 || !is.numeric(c1) || is.na(c1)))
			return(paste("control value", nm, "must be one number"))
	}
	if(!is.null(control$eval.max)) iv[17] <- as.integer(control$eval.max)
	if(!is.null(control$iter.max)) iv[18] <- as.integer(control$iter.max)
	if(!is.null(control$abs.tol)) v[31] <- as.double(control$abs.tol)
	if(!is.null(control$rel.tol)) v[32] <- as.double(control$rel.tol)
	if(!is.null(control$x.tol)) v[33] <- as.double(control$x.tol)
	if(!is.null(control$step.max)) v[35] <- as.double(control$step.max)
	if(is.na(iv[17]) || is.na(iv[18])) return("control values eval.max and iter.max must be whole numbers")
	list(iv = iv, v = v)
}
# TRUE when some value is missing, NaN or infinite: one the optimisers cannot use.
# v - v is 0 for every finite value and NA or NaN for the others, so one
# question answers both (the loops below ask it on every request).
.port.bad <- function(v) anyMissing(v - v)
# The Hessian h packed by rows of its lower triangle, or NULL when it has
# neither n^2 nor n(n+1)/2 values.
.packed.hessian <- function(h, n)
{
	if(length(h) == n * n) {
		k <- integer(0)
		for(i in 1:n) k <- c(k, (seq(length = i) - 1) * n + i)
		h <- h[k]
	}
	if(length(h) != n * (n + 1) / 2) NULL else as.double(h)
}

# Minimises objective(x, ...) subject to lower <= x <= upper; gradient and
# hessian, when given, are functions of the same arguments (hessian gives
# the matrix or its lower triangle by rows).
nlminb <- function(start, objective, gradient = NULL, hessian = NULL, scale = 1, control = list(),
	lower = -Inf, upper = Inf, ...)
{
	n <- length(start)
	if(n < 1) stop("start must have at least one parameter")
	if(!.numeric.data(start)) stop("start values must be finite numbers")
	if(!.numeric.data(scale)) stop("scale must be finite numbers")
	x <- as.double(start)
	b <- .port.bounds(lower, upper, n)
	d <- rep(as.double(scale), length = n)
	if(!is.null(why <- .port.check(x, b, d))) stop(why)
	kind <- if(is.null(gradient)) 0 else if(is.null(hessian)) 1 else 2
	liv <- 59 + 3 * n
	lv <- 78 + (n * (n + 27)) %/% 2 + 2 * n + 6
	lh <- (n * (n + 1)) %/% 2
	z <- .Fortran("divset", as.integer(2), integer(liv), as.integer(liv), as.integer(lv), double(lv))
	ctl <- .port.control(z[[2]], z[[5]], control)
	if(is.character(ctl)) stop(ctl)
	# iv and v are fresh vectors that only this loop holds, so the compiled
	# routine updates them in place (COPY false for them) instead of making
	# copies of v on every request; x, d and the rest are copied as usual,
	# so values the objective keeps never change under it.
	iv <- ctl$iv[seq(length = liv)]
	v <- ctl$v[seq(length = lv)]
	ni <- as.integer(n)
	liv <- as.integer(liv)
	lv <- as.integer(lv)
	lh <- as.integer(lh)
	# fx is always double (the objective's value is made double), so it
	# goes to the routine as it is
	fx <- 0.0
	g <- double(n)
	# the packed Hessian is asked for (and checked) only with a hessian
	h <- double(if(kind == 2) lh else 0)
	# which arguments are copied, made once for the whole loop
	copy <- if(kind == 0) c(T, T, T, T, T, T, F, T, F) else if(kind == 1) c(T, T, T, T, T, T, T, F, T, F)
		else c(T, T, T, T, T, T, T, T, T, F, T, F)
	repeat {
		if(kind == 0) {
			z <- .Fortran("mnb0", ni, x, d, b, fx, liv, iv, lv, v,
				COPY = copy, NAOK = T, specialsok = T)
			iv <- z[[7]]
			v <- z[[9]]
		}
		else if(kind == 1) {
			z <- .Fortran("mnb1", ni, x, d, b, fx, g, liv, iv, lv, v,
				COPY = copy, NAOK = T, specialsok = T)
			iv <- z[[8]]
			v <- z[[10]]
		}
		else {
			z <- .Fortran("mnb2", ni, x, d, b, fx, g, lh, h, liv, iv, lv, v,
				COPY = copy, NAOK = T, specialsok = T)
			iv <- z[[10]]
			v <- z[[12]]
		}
		x <- z[[2]]
		d <- z[[3]]
		code <- iv[1]
		# a value that cannot be computed (NA, NaN or infinite) is reported
		# through iv[2], and the optimiser shortens its step
		if(code == 1 || (kind == 0 && code == 2)) {
			fx <- as.double(objective(x, ...))
			if(length(fx) != 1) stop("the objective must return one value")
			fraw <- fx
			if(.port.bad(fx)) {
				iv[2] <- 1:1
				fx <- 0.0
			}
		}
		else if(code == 2) {
			g <- as.double(gradient(x, ...))
			if(length(g) != n) stop("the gradient must have one value per parameter")
			if(kind == 2 && is.null(h <- .packed.hessian(as.double(hessian(x, ...)), n)))
				stop("the Hessian must be an n by n matrix or its lower triangle by rows")
			if(.port.bad(g) || (kind == 2 && .port.bad(h))) {
				iv[2] <- 1:1
				g[] <- 0
				h[] <- 0
			}
		}
		else break
	}
	names(x) <- names(start)
	# not computable at the start: the value the objective gave there;
	# input refused: no value
	obj <- if(code == 63) fraw else if(.port.refused(code)) NA else v[10]
	list(parameters = x, objective = obj, message = .port.message(code), code = code,
		iterations = iv[31], f.evaluations = iv[6], g.evaluations = iv[30])
}

# Bounded nonlinear least squares: minimises half the sum of squares of
# residuals(x, ...) (nres values); jacobian, when given, returns the nres
# by p matrix of derivatives, otherwise it is differenced.
nlregb <- function(nres, start, residuals, jacobian = NULL, scale = NULL, control = list(),
	lower = -Inf, upper = Inf, ...)
{
	p <- length(start)
	if(length(nres) != 1 || !(is.numeric(nres) || is.logical(nres)) || is.na(nres) || nres < 1 || nres != round(nres) || nres >= 2^31)
		stop("nres must be a positive whole number")
	nres <- as.integer(nres)
	if(p < 1) stop("start must have at least one parameter")
	if(!.numeric.data(start)) stop("start values must be finite numbers")
	if(!is.null(scale) && (!length(scale) || !.numeric.data(scale))) stop("scale must be finite numbers")
	x <- as.double(start)
	b <- .port.bounds(lower, upper, p)
	d <- if(is.null(scale)) double(p) + 1 else rep(as.double(scale), length = p)
	if(!is.null(why <- .port.check(x, b, d))) stop(why)
	liv <- 82 + 4 * p
	lv <- 105 + 2 * p * p + 20 * p
	z <- .Fortran("divset", as.integer(1), integer(liv), as.integer(liv), as.integer(lv), double(lv))
	ctl <- .port.control(z[[2]], z[[5]], control)
	if(is.character(ctl)) stop(ctl)
	# iv, v and rd are fresh vectors that only this loop holds: the compiled
	# routine updates them in place; the residuals and the Jacobian, which
	# the user's functions made, are copied as usual.
	iv <- ctl$iv[seq(length = liv)]
	v <- ctl$v[seq(length = lv)]
	if(!is.null(scale)) v[38] <- -1
	np <- as.integer(p)
	liv <- as.integer(liv)
	lv <- as.integer(lv)
	r <- double(max(nres, 0))
	dr <- double(max(nres, 0) * p)
	rd <- double(max(nres, 0))
	fd <- is.null(jacobian)
	rx <- NULL
	# which arguments are copied, made once for the whole loop
	copy <- if(fd) c(T, T, T, T, T, T, T, F, T, F, T, F, T) else c(T, T, T, T, T, T, T, F, T, F, T, F)
	repeat {
		if(fd) {
			z <- .Fortran("n2b0", np, x, d, b, nres, r, dr, rd, liv, iv, lv, v, integer(1),
				COPY = copy, NAOK = T, specialsok = T)
			jcol <- z[[13]]
		}
		else z <- .Fortran("n2b1", np, x, d, b, nres, r, dr, rd, liv, iv, lv, v,
				COPY = copy, NAOK = T, specialsok = T)
		x <- z[[2]]
		d <- z[[3]]
		r <- z[[6]]
		dr <- z[[7]]
		rd <- z[[8]]
		iv <- z[[10]]
		v <- z[[12]]
		code <- iv[1]
		# residuals or derivatives that cannot be computed (NA, NaN or
		# infinite) are reported through iv[2]: the optimiser shortens its step
		if(code == 1 || code == -2) {
			r <- as.double(residuals(x, ...))
			if(length(r) != nres) stop("residuals must return nres values")
			if(.port.bad(r)) {
				iv[2] <- 1:1
				r[] <- 0
			}
			else {
				rx <- x
				rlast <- r
			}
		}
		else if(code == 2) {
			if(fd) {
				rj <- as.double(residuals(x, ...))
				if(length(rj) != nres) stop("residuals must return nres values")
				if(.port.bad(rj)) {
					iv[2] <- 1:1
					rj[] <- 0
				}
				dr[(jcol - 1) * nres + seq(length = nres)] <- rj
			}
			else {
				dr <- as.double(jacobian(x, ...))
				if(length(dr) != nres * p) stop("the Jacobian must be an nres by p matrix")
				if(.port.bad(dr)) {
					iv[2] <- 1:1
					dr[] <- 0
				}
			}
		}
		else break
	}
	# The last residuals computed may be those of a trial point that was
	# not taken: the residuals returned are those at the parameters returned
	# (with none computable at the start, those the function gave there).
	# (input refused: none computed)
	if(.port.refused(code)) {
		r <- rep(NA, nres)
		obj <- NA
	}
	else {
		r <- if(!is.null(rx) && identical(rx, x)) rlast else as.double(residuals(x, ...))
		obj <- if(code == 63) sum(r^2) else 2 * v[10]
	}
	names(x) <- names(start)
	list(parameters = x, objective = obj, residuals = r, message = .port.message(code),
		code = code, iterations = iv[31], r.evaluations = iv[6], j.evaluations = iv[30])
}

# Minimises the sum of the values of a model (~ expression in the
# parameters and data) over its parameters; the model's "gradient" and
# "hessian" attributes, when it returns them, are used.
ms <- function(model, data = list(), start, scale = 1, control = list(), trace = F)
{
	pnames <- names(start)
	if(length(pnames) != length(start) || any(pnames == "")) stop("start must be a named list")
	if(!length(start)) stop("start must have at least one parameter")
	for(el in start) if((mode(el) != "numeric" && mode(el) != "logical") || !length(el)) stop("start values must be finite numbers")
	if(!length(scale) || !.numeric.data(scale)) stop("scale must be finite numbers")
	if(mode(model) != "call" && mode(model) != "name") stop("model must be a formula")
	if(!is.list(data) && !.atomic.data(data)) stop("data must be a list or a data frame")
	if(!(is.logical(trace) || is.numeric(trace) || .one.text(trace)) || length(trace) != 1 || is.na(trace))
		stop("trace must be TRUE, FALSE, a trace level or the name of a tracing function")
	vals <- list()
	nd <- names(data)
	for(i in seq(along = nd)) vals[[nd[i]]] <- data[[i]]
	for(i in seq(along = pnames)) vals[[pnames[i]]] <- as.double(start[[i]])
	vals[[".parameters"]] <- pnames
	level <- 0
	tracer <- "trace.ms"
	if(is.character(trace)) {
		tracer <- trace
		level <- 1
	}
	else if(is.numeric(trace)) level <- as.integer(trace)
	else if(trace) level <- 1
	fr <- new.frame(vals, T)
	dims <- .caller.C("setup_min", integer(5), list(model), as.integer(level), as.character(tracer), fr)[[1]]
	n <- dims[1]
	deriv <- dims[2]
	nobs <- dims[3]
	x <- unlist(start)
	# a parameter may be a vector: its values are named as unlist names them
	xnames <- names(x)
	x <- as.double(x)
	d <- rep(as.double(scale), length = n)
	if(!is.null(why <- .port.check(x, 0, d))) stop(why)
	iv <- integer(60)
	lv <- if(deriv == 0) 78 + (n * (n + 17)) %/% 2 else if(deriv == 1) 78 + (n * (n + 15)) %/% 2
		else 78 + n * (n + 12)
	v <- double(lv)
	z <- .Fortran("divset", as.integer(2), iv, as.integer(60), as.integer(lv), v)
	ctl <- .port.control(z[[2]], z[[5]], control)
	if(is.character(ctl)) stop(ctl)
	iv <- ctl$iv
	v <- ctl$v
	g <- NULL
	h <- NULL
	if(deriv == 0) {
		z <- .C("do_minf", x, as.integer(n), d, double(1), double(nobs), iv, v)
		iv <- z[[6]]
	}
	else if(deriv == 1) {
		z <- .C("do_ming", x, as.integer(n), d, double(1), double(n), double(nobs), double(n * nobs), iv, v)
		g <- z[[5]]
		iv <- z[[8]]
	}
	else {
		z <- .C("do_minh", x, as.integer(n), d, double(1), double(n), double(n * n), double(nobs),
			double(n * nobs), double(n * n * nobs), iv, v)
		g <- z[[5]]
		h <- z[[6]]
		for(i in seq(length = n - 1)) for(j in (i + 1):n) h[(j - 1) * n + i] <- h[(i - 1) * n + j]
		dim(h) <- c(n, n)
		iv <- z[[10]]
	}
	clear.frame(fr)
	x <- z[[1]]
	names(x) <- xnames
	res <- list(value = if(.port.refused(iv[1])) NA else z[[4]], parameters = x, message = .port.message(iv[1]), code = iv[1],
		iterations = iv[31], f.evaluations = iv[6])
	if(!is.null(g)) res$gradient <- g
	if(!is.null(h)) res$hessian <- h
	res
}
trace.ms <- function(info, theta, grad, scale, flags, fv)
{
	if(!is.numeric(info) || length(info) < 3) stop("info must be the optimizer's numbers: the iteration first, the objective third")
	cat("Iteration:", info[1], "Objective:", info[3], "\n")
	cat("Parameters:", theta, "\n")
	invisible()
}
