# Spline and polynomial bases and the smoothing spline.  Each function
# shapes its arguments and calls its compiled routine by name.

# Orthogonal polynomials of x up to `degree`; with `coefs` (the "coefs"
# attribute of an earlier fit) the fit's basis is evaluated at new x.
poly <- function(x, degree = 1, coefs = NULL)
{
	if(!.one.count(degree, 1)) stop("degree must be one whole number, 1 or more")
	if(!.numeric.data(x)) stop("x must be numeric")
	x <- as.double(x)
	if(any(is.na(x))) stop("missing values in x")
	if(any(abs(x) == Inf)) stop("infinite values in x")
	n <- length(x)
	if(is.null(coefs)) {
		if(degree >= length(unique(x)))
			stop("degree must be less than the number of distinct points")
		alpha <- double(degree)
		norm2 <- double(degree + 2)
		# The squared norms hold powers of x up to 2 degree + 2: where those
		# leave the range of doubles, x is divided by a power of two near its
		# largest size (the columns do not change with the units; the
		# recurrence follows such a scaling exactly) and the fit keeps it.
		e <- floor(log(max(abs(x)), 2))
		scale <- if(abs(e) * (2 * degree + 2) > 900) 2^e else 1
	} else {
		alpha <- as.double(coefs$alpha)
		norm2 <- as.double(coefs$norm2)
		if(length(alpha) != degree || length(norm2) != degree + 2)
			stop("coefs do not match the degree")
		scale <- if(is.null(coefs$scale)) 1 else as.double(coefs$scale)
	}
	z <- .Fortran("orth", x / scale, Z = double(n * (degree + 2)), as.integer(n),
		as.integer(degree), alpha = alpha, norm2 = norm2)
	Z <- matrix(z$Z, n, degree + 2)[, -(1:2), drop = FALSE]
	dimnames(Z) <- list(NULL, as.character(1:degree))
	attr(Z, "coefs") <- if(scale == 1) list(alpha = z$alpha, norm2 = z$norm2) else
		list(alpha = z$alpha, norm2 = z$norm2, scale = scale)
	attr(Z, "degree") <- 1:degree
	class(Z) <- "poly"
	Z
}

# B-spline basis matrix (nx by ncoef) of the given order on the full knot
# sequence `knots`, at increasing or unordered x, with a derivative order
# per point.
spline.des <- function(knots, x, ord = 4, derivs = integer(length(x)))
{
	if(!.one.count(ord, 1)) stop("ord must be one whole number, 1 or more")
	if(!.numeric.data(x)) stop("x must be numeric")
	if(!.numeric.data(knots)) stop("knots must be numbers")
	if(any(is.na(x))) stop("missing values in x")
	if(any(is.na(knots))) stop("missing values in the knots")
	knots <- sort(as.double(knots))
	x <- as.double(x)
	nx <- length(x)
	ncoef <- length(knots) - ord
	if(ncoef < ord) stop("too few knots for the order")
	if(any(x < knots[ord]) || any(x > knots[ncoef + 1]))
		stop("x must lie between the inner boundary knots")
	if(nx > 0 && (!length(derivs) || !.whole.in(derivs, 0, 2^31))) stop("derivs must be whole numbers, 0 or more")
	derivs <- rep(as.integer(derivs), length = nx)
	o <- order(x)
	z <- .C("spline_basis", knots, as.integer(ncoef), as.integer(ord), x[o],
		derivs[o], as.integer(nx), basis = double(ord * nx), offsets = integer(nx))
	B <- matrix(0, nx, ncoef)
	b <- matrix(z$basis, ord, nx)
	for(i in seq(length = nx))
		B[o[i], z$offsets[i] + 1:ord] <- b[, i]
	# An inner knot at the right boundary leaves the last interval empty:
	# points at the boundary then take the values from the left, those of
	# the last interval that is not empty (found on the knots up to it; the
	# B-splines that start at the boundary are 0 there).
	r <- knots[ncoef + 1]
	at <- (1:nx)[x == r]
	if(length(at) && knots[ncoef] == r) {
		j <- sum(knots < r)
		if(j < ord) stop("the boundary knots must differ")
		z <- .C("spline_basis", knots[1:(j + ord)], as.integer(j), as.integer(ord), x[at],
			derivs[at], as.integer(length(at)), basis = double(ord * length(at)),
			offsets = integer(length(at)))
		b <- matrix(z$basis, ord, length(at))
		B[at, ] <- 0
		for(i in seq(along = at)) B[at[i], z$offsets[i] + 1:ord] <- b[, i]
	}
	list(knots = knots, order = ord, derivs = derivs, design = B)
}

# Values (or derivative `deriv`) at x of the spline with B-spline
# coefficients `coef` of order `ord` on `knots`.
spline.value <- function(knots, coef, x, ord = 4, deriv = 0)
{
	if(!.one.count(ord, 1)) stop("ord must be one whole number, 1 or more")
	if(!.one.count(deriv)) stop("deriv must be one whole number, 0 or more")
	if(length(knots) != length(coef) + ord) stop("knots must hold length(coef) + ord values")
	if(!is.numeric(knots) || any(is.na(knots)) || any(knots[-1] < knots[-length(knots)]))
		stop("knots must be numbers in increasing order")
	if(knots[ord] >= knots[length(coef) + 1]) stop("the boundary knots must differ")
	if(mode(x) != "numeric" && mode(x) != "logical") stop("x must be numeric")
	if(any(abs(x) == Inf, na.rm = T)) stop("infinite values are not allowed in x")
	x <- as.double(x)
	# a missing x has a missing value
	r <- double(length(x))
	ok <- !is.na(x)
	r[!ok] <- NA
	o <- seq(along = x)[ok][order(x[ok])]
	z <- .C("spline_value", as.double(knots), as.double(coef), as.integer(length(coef)),
		as.integer(ord), x[o], as.integer(length(o)), as.integer(deriv),
		y = double(length(o)), 0)
	r[o] <- z$y
	r
}

# The B-spline basis of a regression-spline term: inner knots at quantiles
# of x when only df is given; no intercept column unless asked for.
bs <- function(x, df = NULL, knots = NULL, degree = 3, intercept = FALSE,
	Boundary.knots = range(x))
{
	.spline.args(x, df, intercept)
	x <- as.double(x)
	if(any(is.na(x))) stop("missing values in x")
	if(!.one.count(degree)) stop("degree must be one whole number, 0 or more")
	ord <- 1 + as.integer(degree)
	msg <- .spline.knots(x, Boundary.knots, knots, !missing(Boundary.knots))
	if(length(msg)) stop(msg)
	if(is.null(knots) && !is.null(df)) {
		nik <- df - degree - intercept
		if(nik < 0) stop("df too small for the degree")
		knots <- if(nik > 0) quantile(x, seq(0, 1, length = nik + 2)[-c(1, nik + 2)])
			else NULL
	}
	knots <- as.double(knots)
	Aknots <- sort(c(rep(Boundary.knots, ord), knots))
	B <- spline.des(Aknots, x, ord)$design
	if(!intercept) B <- B[, -1, drop = FALSE]
	attr(B, "degree") <- degree
	attr(B, "knots") <- knots
	attr(B, "Boundary.knots") <- Boundary.knots
	attr(B, "intercept") <- intercept
	B
}

# What is wrong with the boundary knots b and inner knots of bs and ns, or
# NULL.  An inner knot outside the boundary knots would add a basis function
# that is 0 over the whole range (and shift the others).
.spline.knots <- function(x, b, knots, b.given)
{
	if(!length(x) && !b.given) return("x has no values")
	if(length(b) != 2 || !is.numeric(b) || any(is.na(b)) || any(abs(b) == Inf) || b[1] > b[2])
		return("Boundary.knots must be two finite numbers in increasing order")
	# (no basis spans a range of one point)
	if(b[1] == b[2]) return("the boundary knots must differ")
	if(length(knots) && (!is.numeric(knots) || is.factor(knots) || any(is.na(knots))))
		return("knots must be numbers, none missing")
	if(any(knots < b[1] | knots > b[2])) return("knots must lie within the boundary knots")
	if(any(x < b[1] | x > b[2])) return("x must lie within the boundary knots")
	NULL
}

# x, df and intercept of bs and ns (what is wrong is reported against their
# call): x numbers, df NULL or one number, intercept TRUE or FALSE.
.spline.args <- function(x, df, intercept)
{
	msg <- if(!.numeric.data(x)) "x must be numeric"
		else if(!is.null(df) && (!.one.number(df) || abs(df) >= 2^31))
			"df must be one number, less than 2^31 in size"
		else if(!.one.flag(intercept)) "intercept must be TRUE or FALSE"
	if(length(msg)) {
		frame.attr("name.caller") <- T
		stop(msg)
	}
	invisible(T)
}

# Natural cubic spline basis: the cubic B-spline basis constrained to zero
# second derivative at the boundary knots.
ns <- function(x, df = NULL, knots = NULL, intercept = FALSE, Boundary.knots = range(x))
{
	.spline.args(x, df, intercept)
	x <- as.double(x)
	if(any(is.na(x))) stop("missing values in x")
	msg <- .spline.knots(x, Boundary.knots, knots, !missing(Boundary.knots))
	if(length(msg)) stop(msg)
	if(is.null(knots) && !is.null(df)) {
		nik <- df - 1 - intercept
		if(nik < 0) stop("df too small")
		knots <- if(nik > 0) quantile(x, seq(0, 1, length = nik + 2)[-c(1, nik + 2)])
			else NULL
	}
	knots <- as.double(knots)
	Aknots <- sort(c(rep(Boundary.knots, 4), knots))
	B <- spline.des(Aknots, x, 4)$design
	C <- spline.des(Aknots, Boundary.knots, 4, c(2, 2))$design
	if(!intercept) {
		B <- B[, -1, drop = FALSE]
		C <- C[, -1, drop = FALSE]
	}
	# columns of B times the null space of the constraint rows C
	q <- qr(t(C))
	p <- ncol(B)
	id <- matrix(0, p, p)
	id[seq(1, p * p, by = p + 1)] <- 1
	Q <- qr.qy(q, id)
	B <- B %*% Q[, -(1:2), drop = FALSE]
	attr(B, "knots") <- knots
	attr(B, "Boundary.knots") <- Boundary.knots
	attr(B, "intercept") <- intercept
	B
}

# Penalised cubic smoothing spline of y on x.  The smoothing parameter is
# given as spar (on the scale of x mapped to [0, 1]) or chosen by
# generalised (cv = F) or ordinary (cv = T) cross-validation, or to give
# `df` degrees of freedom.
smooth.spline <- function(x, y, w = rep(1, length(x)), df = 0, spar = 0, cv = FALSE,
	all.knots = FALSE, df.offset = 0, penalty = 1, control.spar = c(-1.5, 1.5, 1e-3))
{
	if(!.numeric.data(x)) stop("x must be numeric")
	if(!.numeric.data(y)) stop("y must be numeric")
	if(!.numeric.data(w)) stop("w must be numeric")
	x <- as.double(x)
	y <- as.double(y)
	w <- as.double(w)
	n <- length(x)
	if(length(y) != n || length(w) != n) stop("x, y and w must have the same length")
	if(any(is.na(x)) || any(is.na(y)) || any(is.na(w))) stop("missing values in x, y or w")
	if(any(abs(c(x, y, w)) == Inf)) stop("infinite values in x, y or w")
	if(sum(w * y^2) == Inf) stop("the sum of squares of y overflows: rescale y")
	if(any(w < 0)) stop("weights must be non-negative")
	if(!.one.number(spar)) stop("spar must be one number")
	if(!.one.number(df)) stop("df must be one number")
	if(length(cv) != 1 || !is.logical(cv) || is.na(cv)) stop("cv must be TRUE or FALSE")
	if(!.one.number(df.offset)) stop("df.offset must be one number")
	if(!.one.number(penalty)) stop("penalty must be one number")
	if(length(control.spar) != 3 || !is.numeric(control.spar) || any(is.na(control.spar)) ||
		any(abs(control.spar) == Inf))
		stop("control.spar must be three numbers: the lower and upper spar and the tolerance")
	ux <- sort(unique(x))
	nx <- length(ux)
	if(nx < 4) stop("need at least four unique x values")
	g <- match(x, ux)
	wbar <- tabulate(g, nx) * 0
	ybar <- wbar
	for(i in seq(length = n)) {
		wbar[g[i]] <- wbar[g[i]] + w[i]
		ybar[g[i]] <- ybar[g[i]] + w[i] * y[i]
	}
	# (fewer than four weighted values leave the cross-validation criteria
	# 0/0 and any interpolant as good as another)
	if(sum(wbar > 0) < 4) stop("need at least four unique x values with positive weight")
	ybar[wbar > 0] <- ybar[wbar > 0] / wbar[wbar > 0]
	r.ux <- ux[nx] - ux[1]
	if(r.ux == Inf) stop("the range of x is too large")
	xbar <- (ux - ux[1]) / r.ux
	if(all.knots) {
		knot <- c(rep(xbar[1], 3), xbar, rep(xbar[nx], 3))
		nknots <- nx
	} else {
		z <- .Fortran("sknotl", xbar, as.integer(nx), knot = double(nx + 6), k = integer(1))
		knot <- z$knot[seq(length = z$k)]
		nknots <- z$k - 6
	}
	nk <- nknots + 2
	ispar <- if(spar != 0) 1 else 0
	icrit <- if(cv) 2 else 1
	dofoff <- df.offset
	if(ispar == 0 && df != 0) {
		if(df <= 1 || df > nx) stop("df must be above 1 and at most the number of unique x")
		icrit <- 3
		dofoff <- df
	}
	# With ties the compiled fit sees tie means and summed weights, and its
	# criteria would leave out the spread within ties; generalised and
	# ordinary cross-validation are therefore those of the data, searched
	# here over the same scale by the same golden-section and parabolic steps.
	search <- ispar == 0 && icrit != 3
	args <- list(penalty = penalty, dofoff = dofoff, x = xbar, y = ybar, w = wbar, knot = knot,
		nk = nk, control = control.spar, g = g, yall = y, wall = w,
		within = sum(w * (y - ybar[g])^2))
	if(search) {
		fit <- .smooth.spline.fit(args, 1, 1, 1)
		inner <- 3:(nk - 3)
		ratio <- sum(fit$work[nk + inner]) / sum(fit$work[5 * nk + inner])
		lower <- control.spar[1]
		upper <- control.spar[2]
		tol <- control.spar[3]
		eps <- sqrt(2^-53)
		gr <- 0.3819660112501051
		a <- lower
		b <- upper
		v <- a + gr * (b - a)
		w.s <- v
		x.s <- v
		e <- 0
		d <- 0
		fit <- .smooth.spline.fit(args, ratio * 16^(6 * x.s - 2), 1, 1)
		fx <- .smooth.spline.crit(args, fit, icrit, 0)
		fv <- fx
		fw <- fx
		prev <- fx
		repeat {
			xm <- (a + b) / 2
			tol1 <- eps * abs(x.s) + tol / 3
			tol2 <- 2 * tol1
			if(abs(x.s - xm) <= tol2 - (b - a) / 2) break
			golden <- T
			# (no parabola through infinite criteria)
			if(abs(e) > tol1 && max(abs(c(fx, fv, fw))) < Inf) {
				r <- (x.s - w.s) * (fx - fv)
				q <- (x.s - v) * (fx - fw)
				p <- (x.s - v) * q - (x.s - w.s) * r
				q <- 2 * (q - r)
				if(q > 0) p <- -p
				q <- abs(q)
				r <- e
				e <- d
				if(abs(p) < abs(q * r / 2) && q * (a - x.s) < p && p < q * (b - x.s)) {
					d <- p / q
					u <- x.s + d
					if(u - a < tol2 || b - u < tol2) d <- if(xm - x.s >= 0) tol1 else -tol1
					golden <- F
				}
			}
			if(golden) {
				e <- if(x.s >= xm) a - x.s else b - x.s
				d <- gr * e
			}
			u <- if(abs(d) >= tol1) x.s + d else x.s + (if(d >= 0) tol1 else -tol1)
			fit <- .smooth.spline.fit(args, ratio * 16^(6 * u - 2), 1, 1)
			# a fit that fails keeps the criterion of the step before
			fu <- .smooth.spline.crit(args, fit, icrit, prev)
			prev <- fu
			if(fu <= fx) {
				if(u >= x.s) a <- x.s else b <- x.s
				v <- w.s
				fv <- fw
				w.s <- x.s
				fw <- fx
				x.s <- u
				fx <- fu
			}
			else {
				if(u < x.s) a <- u else b <- u
				if(fu <= fw || w.s == x.s) {
					v <- w.s
					fv <- fw
					w.s <- u
					fw <- fu
				}
				else if(fu <= fv || v == x.s || v == w.s) {
					v <- u
					fv <- fu
				}
			}
		}
		fit <- .smooth.spline.fit(args, ratio * 16^(6 * x.s - 2), 1, 1)
		fit$crit <- fx
	}
	else {
		fit <- .smooth.spline.fit(args, spar, icrit, ispar)
		if(icrit == 1 || icrit == 2) fit$crit <- .smooth.spline.crit(args, fit, icrit, NA)
	}
	# (leverages lie between 0 and 1 and sum to at least 2, straight lines
	# passing unchanged; well beyond that, the near-singular system of a
	# smoothing parameter far too small or too large has lost its digits)
	if(fit$ier != 0 || any(is.na(fit$ty)) || any(is.na(fit$lev)) ||
		any(fit$lev > 1 + 1e-3 | fit$lev < -1e-3) || sum(fit$lev) < 2 - 1e-3)
		stop("smoothing parameter value too small or too large")
	if(is.na(fit$crit) || abs(fit$crit) == Inf) stop("the criterion overflows: rescale y")
	lev <- fit$lev
	object <- list(x = ux, y = fit$ty, w = wbar, yin = ybar, lev = lev, df = sum(lev),
		crit = fit$crit, criterion = c("fit", "GCV", "CV", "df")[icrit + 1],
		pen.crit = sum(wbar * (ybar - fit$ty)^2), spar = fit$spar,
		fit = list(knot = knot, nk = nk, min = ux[1], range = r.ux, coef = fit$coef))
	class(object) <- "smooth.spline"
	object
}

# One fit of a smoothing spline on the distinct x at lambda (given when
# ispar is 1), with criterion code icrit; args as smooth.spline sets them.
.smooth.spline.fit <- function(args, lambda, icrit, ispar)
	.Fortran("qsbart", as.double(args$penalty), as.double(args$dofoff), args$x, args$y, args$w,
		as.integer(length(args$x)), as.double(args$knot), as.integer(args$nk),
		coef = double(args$nk), ty = double(length(args$x)), lev = double(length(args$x)),
		crit = double(1), as.integer(c(icrit, ispar)), spar = as.double(lambda),
		as.double(args$control), as.integer(0), work = double(18 * args$nk + 1), as.integer(4),
		as.integer(1), ier = integer(1))
# Generalised (icrit 1) or ordinary (icrit 2) cross-validation of a fit over
# all the observations, ties included; failed when the fit failed.
.smooth.spline.crit <- function(args, fit, icrit, failed)
{
	if(fit$ier != 0) return(failed)
	w <- args$wall
	sumw <- sum(w)
	if(icrit == 1) {
		rss <- sum(args$w * (args$y - fit$ty)^2) + args$within
		crit <- (rss / sumw) / (1 - (args$dofoff + args$penalty * sum(fit$lev)) / sumw)^2
	}
	else {
		# the leverage of one observation is its share of its distinct value's
		h <- double(length(args$w))
		pos <- args$w > 0
		h[pos] <- fit$lev[pos] / args$w[pos]
		g <- args$g
		crit <- sum(w * ((args$yall - fit$ty[g]) / (1 - w * h[g]))^2) / sumw
	}
	# a criterion that is not a number (overflow) compares as the worst
	if(is.na(crit)) Inf else crit
}

predict <- function(object, ...) UseMethod("predict")

# Values (or derivative `deriv`) of a fitted smoothing spline at x; beyond
# the data the spline continues as the straight line of its end.
predict.smooth.spline <- function(object, x, deriv = 0)
{
	if(!is.list(object) || !is.list(object$fit)) stop("object must be a smoothing spline fit")
	if(!missing(x) && !.numeric.data(x)) stop("x must be numeric")
	if(!.one.count(deriv)) stop("deriv must be one whole number, 0 or more")
	if(missing(x)) return(list(x = object$x, y = object$y))
	fit <- object$fit
	xs <- (as.double(x) - fit$min) / fit$range
	# a missing x has a missing value
	y <- rep(NA, length(xs))
	ok <- !is.na(xs)
	y[ok] <- 0
	inside <- ok & xs >= 0 & xs <= 1
	if(any(inside)) {
		z <- .Fortran("bvalus", as.integer(sum(inside)), as.double(fit$knot),
			as.double(fit$coef), as.integer(fit$nk), xs[inside], s = double(sum(inside)),
			as.integer(deriv))
		y[inside] <- z$s
	}
	if(any(ok & !inside)) {
		ends <- .Fortran("bvalus", as.integer(2), as.double(fit$knot), as.double(fit$coef),
			as.integer(fit$nk), c(0.0, 1.0), s = double(2), as.integer(0))$s
		slopes <- .Fortran("bvalus", as.integer(2), as.double(fit$knot),
			as.double(fit$coef), as.integer(fit$nk), c(0.0, 1.0), s = double(2),
			as.integer(1))$s
		lo <- ok & !inside & xs < 0
		hi <- ok & !inside & xs > 1
		# beyond the data the straight line: derivatives from the second on are 0
		y[lo] <- switch(min(deriv, 2) + 1, ends[1] + slopes[1] * xs[lo], slopes[1], 0)
		y[hi] <- switch(min(deriv, 2) + 1, ends[2] + slopes[2] * (xs[hi] - 1), slopes[2], 0)
	}
	list(x = x, y = y / fit$range^deriv)
}

print.smooth.spline <- function(x, ...)
{
	cat("Smoothing Parameter (Spar):", x$spar, "\n")
	cat("Equivalent Degrees of Freedom (Df):", x$df, "\n")
	cat("Penalized Criterion:", x$pen.crit, "\n")
	cat(x$criterion, "criterion:", x$crit, "\n")
	invisible(x)
}

# The super smoother of y on x: span "cv" chooses spans point by point by
# cross-validation (bass pulls towards smoother fits), a number is a fixed
# span as a fraction of the data; periodic x must lie in [0, 1].
supsmu <- function(x, y, wt = rep(1, length(x)), span = "cv", periodic = FALSE, bass = 0)
{
	if(!.numeric.data(x)) stop("x must be numeric")
	if(!.numeric.data(y)) stop("y must be numeric")
	if(!.numeric.data(wt)) stop("wt must be numeric")
	x <- as.double(x)
	y <- as.double(y)
	wt <- as.double(wt)
	n <- length(x)
	if(length(y) != n || length(wt) != n) stop("x, y and wt must have the same length")
	if(any(is.na(x)) || any(is.na(y)) || any(is.na(wt))) stop("missing values in x, y or wt")
	if(any(abs(c(x, y, wt)) == Inf)) stop("infinite values in x, y or wt")
	if(n == 0) stop("x and y have no values")
	if(any(wt < 0)) stop("the weights must not be negative")
	if(all(wt == 0)) stop("the weights must not all be zero")
	if(length(span) != 1) stop("span must be \"cv\" or a number")
	if(is.character(span)) {
		if(span != "cv") stop("span must be \"cv\" or a number")
		span <- 0
	} else if(!is.numeric(span) || is.na(span) || span < 0 || span > 1)
		stop("span must be between 0 and 1")
	if(!.one.number(bass)) stop("bass must be a number")
	if(!.one.flag(periodic)) stop("periodic must be TRUE or FALSE")
	if(periodic && (min(x) < 0 || max(x) > 1)) stop("periodic x must lie between 0 and 1")
	o <- order(x)
	x <- x[o]
	y <- y[o]
	wt <- wt[o]
	# Points of weight 0 carry no information: the smooth is fitted to the
	# others and read off between them (a window holding no weight would
	# otherwise give 0).
	use <- wt > 0
	# Window sums of squares and cross-products overflow or underflow far
	# from 1: x (unless periodic), y and the weights are divided by powers
	# of two near their largest sizes, a change of units the smooth follows
	# exactly, and the fit is multiplied back.
	sx <- if(periodic) 1 else .supsmu.pow2(x[use])
	sy <- .supsmu.pow2(y[use])
	sw <- .supsmu.pow2(wt[use])
	m <- sum(use)
	z <- .Fortran("supsupsmu8", as.integer(m), x[use]/sx, y[use]/sy, wt[use]/sw,
		as.integer(if(periodic) 2 else 1), as.double(span), as.double(bass),
		smo = double(m), double(7 * m))
	if(any(is.na(z$smo)) || any(abs(z$smo) == Inf)) stop("the smooth overflows: rescale x or y")
	smo <- z$smo * sy
	if(m < n) {
		fit <- smo
		smo <- double(n)
		smo[use] <- fit
		smo[!use] <- if(m == 1 || x[use][1] == x[use][m]) fit[1] else
			approx(x[use], fit, x[!use], rule = 2)$y
	}
	list(x = x, y = smo)
}

# A power of two near the largest magnitude of x when that lies outside
# 2^-150 .. 2^150; 1 otherwise (and for all-zero x).
.supsmu.pow2 <- function(x)
{
	big <- max(abs(x))
	if(big == 0 || (big > 2^-150 && big < 2^150)) return(1)
	2^floor(log(big, 2))
}

# ACE: transformations of y and of the columns of x maximising the fraction
# of variance explained.  cat, mon, lin and circ list predictor columns (0
# for the response) that are categorical, monotone, linear or circular.
ace <- function(x, y, wt = rep(1, nrow(x)), cat = NULL, mon = NULL, lin = NULL,
	circ = NULL, delrsq = 0.01, ns = 1)
{
	x <- as.matrix(x)
	n <- nrow(x)
	p <- ncol(x)
	if(length(y) != n || length(wt) != n) stop("x, y and wt must have matching lengths")
	if(any(is.na(x)) || any(is.na(y)) || any(is.na(wt))) stop("missing values in x, y or wt")
	msg <- .ace.check(x, y, wt)
	if(length(msg)) stop(msg)
	if(!.one.count(ns, 1)) stop("ns must be a positive count")
	if(!.one.number(delrsq) || delrsq < 0) stop("delrsq must be one number, 0 or more")
	for(k in list(cat, mon, lin, circ))
		if(length(k) && (!(is.numeric(k) || is.logical(k)) || anyMissing(k) || any(k < 0 | k > p | k != round(k))))
			stop(paste("cat, mon, lin and circ must list columns 1 to", p, "(or 0 for y)"))
	l <- .ace.types(p, cat, mon, lin, circ)
	# Observations of weight 0 take no part in the fit (in the smoothers'
	# windows they would still move the spans, and a window of them alone
	# gave its neighbours' mean); their transformations are NA.
	use <- wt > 0
	N <- n
	n <- sum(use)
	# (predictors that are all constant explain nothing: the transformation
	# of y would be 0)
	if(!.ace.varying(x[use, , drop = F])) stop("the predictors must not all be constant")
	.single.check(delrsq = delrsq)
	v <- .ace.units(x[use, , drop = F], y[use], wt[use], l)
	z <- .Fortran("acemace", as.integer(p), as.integer(n), as.single(t(v$x)), as.single(v$y),
		as.single(v$wt), as.integer(l), as.single(delrsq), as.integer(ns),
		tx = single(n * p * ns), ty = single(n * ns), rsq = single(ns), ierr = integer(1),
		integer(n * (p + 1)), single(n * 12), iter = integer(ns))
	if(z$ierr != 0) stop(switch(z$ierr,
		"the weights of the observations sum to zero",
		"y must not be constant",
		"the transformation of y has no variance",
		"the response is marked unused",
		"no predictor is used",
		paste("ace failed with error code", z$ierr)))
	tx <- array(NA, c(N, p, ns))
	tx[use, , ] <- as.double(z$tx)
	ty <- matrix(NA, N, ns)
	ty[use, ] <- as.double(z$ty)
	list(x = t(x), y = y, tx = tx[, , 1:ns], ty = ty[, 1:ns], rsq = as.double(z$rsq),
		l = l, m = NULL, iter = z$iter)
}

# Checks shared by ace and avas: observations, weights, finite values;
# the text of the first failure, or NULL.
.ace.check <- function(x, y, wt)
{
	if(length(y) == 0) return("x and y have no observations")
	if(any(abs(c(x, y, wt)) == Inf)) return("infinite values in x, y or wt")
	if(any(wt < 0)) return("the weights must not be negative")
	if(all(wt == 0)) return("the weights must not all be zero")
	NULL
}

# Whether some column of x takes more than one value.
.ace.varying <- function(x)
{
	for(i in seq(length = ncol(x))) if(any(x[, i] != x[1, i])) return(T)
	F
}

# Type codes of the p predictors and the response (last): 1 ordered,
# 2 circular, 3 monotone, 4 linear, 5 categorical; cat, mon, lin and circ
# name predictor columns, 0 the response.
.ace.types <- function(p, cat, mon, lin, circ)
{
	l <- rep(1, p + 1)
	l[circ + (circ == 0) * (p + 1)] <- 2
	l[mon + (mon == 0) * (p + 1)] <- 3
	l[lin + (lin == 0) * (p + 1)] <- 4
	l[cat + (cat == 0) * (p + 1)] <- 5
	l
}

# The routines work in single precision and read values of 1e20 or more as
# missing: each column of x (not circular ones), y and the weights are
# divided by a power of two near their largest size when that lies outside
# 2^-40 .. 2^40 -- exact, and the transformations do not depend on units.
.ace.units <- function(x, y, wt, l)
{
	pow2 <- function(v) {
		big <- max(abs(v))
		if(big == 0 || (big > 2^-40 && big < 2^40)) 1 else 2^floor(log(big, 2))
	}
	p <- ncol(x)
	for(i in seq(length = p)) if(l[i] != 2) x[, i] <- x[, i] / pow2(x[, i])
	if(l[p + 1] != 2) y <- y / pow2(y)
	list(x = x, y = y, wt = wt / pow2(wt))
}

# AVAS: additivity and variance-stabilising transformations; cat, mon and
# lin list predictor columns (0 for the response: lin = 0 keeps y linear).
avas <- function(x, y, wt = rep(1, nrow(x)), cat = NULL, mon = NULL, lin = NULL,
	circ = NULL, delrsq = 0.01, span = 0)
{
	x <- as.matrix(x)
	n <- nrow(x)
	p <- ncol(x)
	if(length(y) != n || length(wt) != n) stop("x, y and wt must have matching lengths")
	if(any(is.na(x)) || any(is.na(y)) || any(is.na(wt))) stop("missing values in x, y or wt")
	msg <- .ace.check(x, y, wt)
	if(length(msg)) stop(msg)
	if(length(span) != 1 || !is.numeric(span) || is.na(span) || span < 0)
		stop("span must be 0 (cross-validation) or a positive fraction")
	if(!.one.number(delrsq) || delrsq < 0) stop("delrsq must be one number, 0 or more")
	# Observations of weight 0 take no part in the fit (the smoothers would
	# divide by their windows' zero weight); their transformations are NA.
	all.x <- x
	all.y <- y
	use <- wt > 0
	x <- x[use, , drop = F]
	y <- y[use]
	wt <- wt[use]
	n <- length(y)
	# (a constant y, or predictors that are all constant, has no spread to
	# standardise by: every transformation would be 0/0)
	if(n == 0 || all(y == y[1])) stop("y must not be constant")
	if(!.ace.varying(x)) stop("the predictors must not all be constant")
	for(k in list(cat, mon, lin, circ))
		if(length(k) && (!(is.numeric(k) || is.logical(k)) || anyMissing(k) || any(k < 0 | k > p | k != round(k))))
			stop(paste("cat, mon, lin and circ must list columns 1 to", p, "(or 0 for y)"))
	l <- .ace.types(p, cat, mon, lin, circ)
	.single.check(delrsq = delrsq, span = span)
	v <- .ace.units(x, y, wt, l)
	z <- .Fortran("avas", as.integer(p), as.integer(n), as.single(v$x), as.single(v$y),
		as.single(v$wt), as.integer(l), as.single(delrsq), tx = single(n * p), ty = single(n),
		rsq = single(1), ierr = integer(1), integer(n * (p + 2)), single(n * 17),
		span = as.single(span), iter = integer(1), iters = single(200))
	if(anyMissing(z$tx) || anyMissing(z$ty) || anyMissing(z$rsq))
		stop("the transformations are undefined for these data (too few observations?)")
	tx <- matrix(NA, length(use), p)
	tx[use, ] <- as.double(z$tx)
	ty <- rep(NA, length(use))
	ty[use] <- as.double(z$ty)
	list(x = all.x, y = all.y, tx = tx, ty = ty,
		rsq = as.double(z$rsq), l = l, span = as.double(z$span), iter = z$iter,
		iters = matrix(as.double(z$iters), 100, 2)[seq(length = z$iter), , drop = FALSE])
}
