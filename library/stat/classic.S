# Classic statistical routines reached from S: column and row summaries,
# missing values, distances, hierarchical clustering, spanning trees,
# splines, quantile helpers and interpolation.  Each function checks and
# shapes its arguments and calls its compiled routine by name.

# Data frames are summarised as the numeric matrix of their columns.  These
# helpers report against the call of the function using them.
.classic.matrix <- function(x)
{
	if(inherits(x, "data.frame")) x <- as.matrix(x)
	if(mode(x) != "numeric" && mode(x) != "logical" && mode(x) != "complex" && mode(x) != "NULL")
		{ frame.attr("name.caller") <- T; stop("x must be numeric") }
	x
}

.classic.dims <- function(x)
{
	d <- dim(x)
	if(length(d) != 2) d <- c(length(x), 1)
	d
}

.classic.names <- function(r, x, which)
{
	dn <- dimnames(x)
	if(length(dn) == 2 && length(dn[[which]])) names(r) <- dn[[which]]
	r
}

# Sums and means of columns or rows; integer data keep integer sums.
.classic.sums <- function(x, na.rm, means, rows)
{
	frame.attr("name.caller") <- T
	if(length(na.rm) != 1 || !(is.logical(na.rm) || is.numeric(na.rm)) || is.na(na.rm))
		stop("na.rm must be TRUE or FALSE")
	x <- .classic.matrix(x)
	d <- .classic.dims(x)
	nr <- as.integer(d[1])
	nc <- as.integer(d[2])
	len <- if(rows) nr else nc
	if(!means && (storage.mode(x) == "integer" || storage.mode(x) == "logical")) {
		r <- .C(if(rows) "S_rowSums_long_NA" else "S_colSums_long_NA", nr, nc,
			as.integer(x), r = integer(len), as.logical(na.rm), NAOK = T)$r
	}
	else {
		r <- .C(if(rows) "S_rowSums_NA" else "S_colSums_NA", nr, nc, as.double(x),
			r = double(len), as.logical(means), as.logical(na.rm), NAOK = T,
			specialsok = T)$r
	}
	.classic.names(r, x, if(rows) 1 else 2)
}
colSums <- function(x, na.rm = F) .classic.sums(x, na.rm, F, F)
colMeans <- function(x, na.rm = F) .classic.sums(x, na.rm, T, F)
rowSums <- function(x, na.rm = F) .classic.sums(x, na.rm, F, T)
rowMeans <- function(x, na.rm = F) .classic.sums(x, na.rm, T, T)

# Variances (divisor m - 1) of columns or rows; with weights, the weighted
# variance about the weighted mean, divided by the sum of the weights used.
colVars <- function(x, na.rm = F, weights = NULL)
{
	if(length(na.rm) != 1 || !(is.logical(na.rm) || is.numeric(na.rm)) || is.na(na.rm))
		stop("na.rm must be TRUE or FALSE")
	x <- .classic.matrix(x)
	d <- .classic.dims(x)
	if(length(weights) && !.numeric.data(weights)) stop("weights must be numeric")
	if(length(weights))
		r <- .caller.C("S_colSS_NA_weights", as.integer(d[1]), as.integer(d[2]), as.double(x),
			length(weights), as.double(weights), r = double(d[2]), T,
			as.logical(na.rm), NAOK = T, specialsok = T)$r
	else r <- .C("S_colSS_NA", as.integer(d[1]), as.integer(d[2]), as.double(x),
			r = double(d[2]), 1:1, as.logical(na.rm), NAOK = T, specialsok = T)$r
	.classic.names(r, x, 2)
}
rowVars <- function(x, na.rm = F)
{
	if(length(na.rm) != 1 || !(is.logical(na.rm) || is.numeric(na.rm)) || is.na(na.rm))
		stop("na.rm must be TRUE or FALSE")
	x <- .classic.matrix(x)
	d <- .classic.dims(x)
	r <- .C("S_rowSS_NA", as.integer(d[1]), as.integer(d[2]), as.double(x),
		r = double(d[1]), 1:1, as.logical(na.rm), NAOK = T, specialsok = T)$r
	.classic.names(r, x, 1)
}

# Extremes of columns or rows in the data's own storage mode.  The
# compiled comparisons pass over a missing value or keep it depending on
# where it lies, so a line holding one is NA here; with na.rm its missing
# values are left out (a line of nothing but missing values stays NA).
.classic.extremes <- function(x, what, rows, na.rm = F)
{
	frame.attr("name.caller") <- T
	if(length(na.rm) != 1 || !(is.logical(na.rm) || is.numeric(na.rm)) || is.na(na.rm))
		stop("na.rm must be TRUE or FALSE")
	x <- .classic.matrix(x)
	d <- .classic.dims(x)
	x0 <- x
	kind <- switch(storage.mode(x), integer = "integer", logical = "integer", single = "single",
		"double")
	x <- switch(kind, integer = as.integer(x), single = as.single(x), as.double(x))
	miss <- is.na(x)
	if(any(miss)) {
		lines <- if(rows) (seq(along = x) - 1) %% d[1] + 1 else (seq(along = x) - 1) %/% d[1] + 1
		bad <- unique(lines[miss])
		if(na.rm) {
			if(what == "Ranges") {
				lo <- .classic.extremes(x0, "Mins", rows, T)
				hi <- .classic.extremes(x0, "Maxs", rows, T)
				return(rbind(lo, hi, deparse.level = 0))
			}
			all.na <- bad[is.na(match(bad, lines[!miss]))]
			x[miss] <- if(all(miss)) 0 else if(what == "Mins") max(x[!miss]) else min(x[!miss])
			bad <- all.na
		}
	}
	len <- if(rows) d[1] else d[2]
	if(what == "Ranges") len <- 2 * len
	name <- paste("S_", if(rows) "row" else "col", what, "_", kind, sep = "")
	r <- .C(name, as.integer(d[1]), as.integer(d[2]), x, r = x[seq(length = len)],
		NAOK = T, specialsok = T)$r
	if(what == "Ranges") dim(r) <- c(2, len/2)
	if(any(miss) && length(bad)) {
		if(what == "Ranges") r[, bad] <- NA
		else r[bad] <- NA
	}
	dn <- dimnames(x0)
	if(length(dn) == 2 && length(dn[[if(rows) 1 else 2]])) {
		if(what == "Ranges") dimnames(r) <- list(NULL, dn[[if(rows) 1 else 2]])
		else names(r) <- dn[[if(rows) 1 else 2]]
	}
	r
}
colMins <- function(x, na.rm = F) .classic.extremes(x, "Mins", F, na.rm)
colMaxs <- function(x, na.rm = F) .classic.extremes(x, "Maxs", F, na.rm)
colRanges <- function(x, na.rm = F) .classic.extremes(x, "Ranges", F, na.rm)
rowMins <- function(x, na.rm = F) .classic.extremes(x, "Mins", T, na.rm)
rowMaxs <- function(x, na.rm = F) .classic.extremes(x, "Maxs", T, na.rm)
rowRanges <- function(x, na.rm = F) .classic.extremes(x, "Ranges", T, na.rm)

anyMissing <- function(x) .Internal(anyMissing(x), "S_anyMissing", T, 0)

# Distances between the rows of x, packed by columns of the lower triangle;
# the "Packing" attribute says so to the functions that take dissimilarities.
dist <- function(x, metric = "euclidean")
{
	x <- .classic.matrix(x)
	method <- if(.one.text(metric)) match(metric, c("euclidean", "maximum", "manhattan", "binary")) else NA
	if(is.na(method)) stop("metric must be one of \"euclidean\", \"maximum\", \"manhattan\" or \"binary\"")
	d <- .classic.dims(x)
	n <- as.integer(d[1])
	if(d[2] < 1 && n > 1) stop("x has no columns")
	r <- if(n < 2) double(0) else .Fortran("ddistca", as.double(x), n, as.integer(d[2]),
		r = double((n * (n - 1))/2), as.integer(method), NAOK = T, specialsok = T)$r
	attr(r, "Packing") <- "lower"
	r
}

# Interpolation of z given at scattered points (x, y) onto the grid xo by yo:
# linear within triangles for ncp = 0 (NA outside the data area), otherwise
# smooth, from partial derivatives estimated from ncp nearest neighbours,
# extrapolated outside the data area when extrap is true.
interp <- function(x, y, z, xo = seq(min(x), max(x), length = 40),
	yo = seq(min(y), max(y), length = 40), ncp = 0, extrap = F)
{
	n <- length(x)
	if(length(y) != n || length(z) != n) stop("x, y and z must have the same length")
	if(anyMissing(x) || anyMissing(y) || anyMissing(z)) stop("missing values in x, y or z")
	if(!.one.count(ncp)) stop("ncp must be one whole number, 0 or more")
	if(!.one.flag(extrap)) stop("extrap must be TRUE or FALSE")
	if(!is.numeric(xo) || length(xo) < 1 || anyMissing(xo) || any(abs(xo) == Inf) ||
		!is.numeric(yo) || length(yo) < 1 || anyMissing(yo) || any(abs(yo) == Inf))
		stop("xo and yo must be finite numbers, at least one each")
	.single.check(x = x, y = y, z = z, xo = xo, yo = yo)
	nx <- length(xo)
	ny <- length(yo)
	ncp <- as.integer(ncp)
	iwork <- max(31, 27 + ncp) * n + nx * ny
	z <- .Fortran("idsfft", 1:1, ncp, as.integer(n), as.single(x), as.single(y), as.single(z),
		as.integer(nx), as.integer(ny), as.single(xo), as.single(yo), zo = single(nx * ny),
		integer(iwork), single(5 * n), as.integer(!extrap), NAOK = T)$zo
	dim(z) <- c(nx, ny)
	list(x = xo, y = yo, z = z)
}

# Minimum spanning tree of the rows of x: each point's parent in the tree
# rooted at the last point, the tree walk and the radial order, and a planar
# map keeping each point's true distance to its parent.
mstree <- function(x)
{
	x <- .classic.matrix(x)
	d <- .classic.dims(x)
	n <- as.integer(d[1])
	if(n < 2) stop("mstree needs at least 2 points")
	if(anyMissing(x)) stop("missing values in x")
	.single.check(x = x)
	z <- .Fortran("mstree", as.integer(d[2]), n, as.single(t(x)), single(2 * n + 2),
		link = integer(5 * n), order = integer(2 * n), xy = single(2 * n))
	xy <- z$xy
	list(x = xy[seq(1, 2 * n, by = 2)], y = xy[seq(2, 2 * n, by = 2)],
		mst = z$link[seq(length = n - 1)], order = matrix(z$order, n, 2))
}

# Interpolating cubic spline through (x, y) at about n points over
# [xmin, xmax]; periodic data need equal first and last y.
spline <- function(x, y, n = 3 * length(x), periodic = F, boundary = 0, xmin = min(x), xmax = max(x))
{
	if(mode(x) != "numeric" && mode(x) != "logical") stop("x must be numeric")
	if(mode(y) != "numeric" && mode(y) != "logical") stop("y must be numeric")
	if(length(y) != length(x)) stop("x and y must have the same length")
	if(anyMissing(x) || anyMissing(y)) stop("missing values in x or y")
	if(any(abs(x) == Inf) || any(abs(y) == Inf)) stop("infinite values in x or y")
	m <- length(x)
	if(m < 2) stop("spline needs at least 2 points")
	n <- n  # the defaults are taken from the data as given
	if(!.one.count(n)) stop("n must be one whole number, 0 or more")
	if(!.one.flag(periodic)) stop("periodic must be TRUE or FALSE")
	# (the routine takes it in single precision)
	if(!.one.number(boundary)) stop("boundary must be one number")
	if(abs(as.single(boundary)) == Inf) stop("boundary must be below 1e38 in size")
	if(!.one.number(xmin)) stop("xmin must be one number")
	if(!.one.number(xmax)) stop("xmax must be one number")
	o <- order(x)
	x <- as.double(x[o])
	y <- as.double(y[o])
	if(periodic && y[1] != y[m]) stop("periodic spline: first and last y must agree")
	# Two points: the spline is their straight line; its midpoint makes the
	# three knots the routine needs without changing the curve.
	if(m == 2) {
		x <- c(x[1], (x[1] + x[2])/2, x[2])
		y <- c(y[1], (y[1] + y[2])/2, y[2])
		m <- 3
	}
	# The routine works in single precision: abscissae and values far from
	# 1 in size are divided by powers of two (an exact change of units the
	# spline follows) so that squared intervals and slopes stay in range.
	sx <- .classic.pow2(c(x, xmin, xmax))
	sy <- .classic.pow2(y)
	x <- as.single(x/sx)
	y <- as.single(y/sy)
	# (abscissae that are equal, or equal once in single precision, would
	# stop the routine before it writes anything)
	if(any(x[-1] == x[-m])) stop("spline: the x values must be distinct (in single precision)")
	xmin <- xmin/sx
	xmax <- xmax/sx
	cap <- as.integer(n * 1.01 + 2 * m + 2)
	z <- .Fortran("spline", x, y, as.integer(m), single(m), single(m), as.single(boundary),
		as.logical(periodic), as.single(xmin), as.single(xmax), as.integer(n),
		x = single(cap), y = single(cap), n = cap)
	k <- z$n
	i <- rev(seq(length = k))
	list(x = z$x[i] * sx, y = z$y[i] * sy)
}

# A power of two near the largest magnitude of x when that lies outside
# 2^-40 .. 2^40 (1 otherwise, and for all-zero x).
.classic.pow2 <- function(x)
{
	big <- max(abs(x))
	if(big == 0 || (big > 2^-40 && big < 2^40)) return(1)
	2^floor(log(big, 2))
}

# Covariances or correlations between the columns of x and of y; with trim
# above 0, the robust correlations from trimmed variances.
.classic.cov <- function(x, y, covariance, trim = 0)
{
	dx <- .classic.dims(x)
	dy <- .classic.dims(y)
	if(dx[1] != dy[1]) stop("x and y must have the same number of rows")
	if(anyMissing(x) || anyMissing(y)) stop("missing values in x or y")
	p <- as.integer(dx[2])
	q <- as.integer(dy[2])
	n <- as.integer(dx[1])
	r <- if(trim > 0)
		.Fortran("cormts", as.single(x), n, p, as.single(y), q, as.single(trim),
			r = single(p * q), NAOK = T)$r
	else .Fortran("corvar", as.single(x), n, p, as.single(y), q, as.logical(covariance),
			r = single(p * q), NAOK = T)$r
	if(p == 1 && q == 1) return(r)
	dim(r) <- c(p, q)
	r
}

# Canonical discriminant directions of the rows of x, grouped consecutively
# by the group sizes k: coefficients (one direction per column), the
# singular values and the right singular vectors.
discr <- function(x, k)
{
	x <- .classic.matrix(x)
	d <- .classic.dims(x)
	if(!is.numeric(k) || anyMissing(k) || any(k < 1)) stop("the group sizes must be positive counts")
	if(sum(k) != d[1]) stop("the group sizes must add up to the number of rows")
	if(anyMissing(x)) stop("missing values in x")
	# a constant column, or columns dependent once centred, leave no
	# within-group scale to standardise by
	if(d[1] < 2 || qr(x - matrix(colMeans(x), d[1], d[2], byrow = T))$rank < d[2])
		stop("the columns of x are linearly dependent once centred (a constant column?)")
	.single.check(x = x)
	g <- length(k)
	p <- as.integer(d[2])
	z <- .Fortran("discr", as.single(x), as.integer(d[1]), p, as.integer(k), as.integer(g),
		v = single(g * g), coef = single(p * p), sv = single(g))
	list(coef = matrix(z$coef, p, p), sv = z$sv, v = matrix(z$v, g, g))
}
