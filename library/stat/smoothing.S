# Interpolation and smoothing: cubic splines with a choice of end
# conditions, monotone cubic splines, linear and step interpolation,
# kernel regression, binned bandwidth criteria, hexagonal binning and
# two-way histograms.  Each function shapes its arguments and calls its
# compiled routine by name.

# Interpolating cubic spline through (x, y) evaluated at the increasing
# points xout.  End codes: 0 periodic, 1 M(end) = q M(next) (q = 0 natural),
# 2 clamped slope q, 3 second derivative q, 4 not-a-knot, 5 end slope q
# times the next slope.  deriv 1 to 3 gives that derivative; the tails
# beyond the knots are quadratic or cubic (extrap).
cubic.spline <- function(x, y, xout, deriv = 0, left = 1, right = left, left.value = 0,
	right.value = left.value, extrap = c(3, 3))
{
	if(length(x) != length(y)) stop("x and y must have the same length")
	if(any(is.na(x)) || any(is.na(y)) || any(is.na(xout))) stop("missing values in x, y or xout")
	# the compiled routine reads any other order as the value itself
	if(length(deriv) != 1 || !any(deriv == 0:3)) stop("deriv must be 0, 1, 2 or 3")
	n <- length(x)
	m <- length(xout)
	o <- order(xout)
	z <- .C("S_cubic_spline", as.integer(n), as.double(x), as.double(y),
		as.integer(c(left, right)), as.double(c(left.value, right.value)), as.integer(m),
		as.double(xout[o]), y = double(m), as.integer(deriv), as.integer(extrap))
	r <- double(m)
	r[o] <- z$y
	r
}

# A grid from `from` to `to` of about n points holding every knot between.
cubic.spline.grid <- function(x, from = min(x), to = max(x), n = 3 * length(x))
{
	if(!.numeric.data(x) || is.factor(x)) stop("x must be numeric")
	# (texts and lists of numbers are sorted as the numbers they hold)
	x <- as.double(x)
	if(anyMissing(x)) stop("missing values in x")
	if(any(abs(x) == Inf)) stop("infinite values in x")
	if(!.one.count(n)) stop("n must be one whole number of points, 0 or more")
	if(!.one.number(from) || !.one.number(to) || !(from < to))
		stop("from and to must be two numbers, from below to")
	# (the grid's room holds the knots in increasing order)
	x <- sort(x)
	len <- as.integer(n * 1.001 + length(x) + 3)
	z <- .C("S_cubic_spline_newx", as.double(x), as.double(from), as.double(to),
		as.integer(length(x)), as.integer(n), len, out = double(len))$out
	z[seq(length = z[len])]
}

# Monotone cubic Hermite interpolation at the points xout; negative
# boundary factors ask for the defaults, which come back in `boundary`.
mono.spline <- function(x, y, xout, boundary = c(-1, -1))
{
	# (a factor's codes are no abscissae or values)
	if(!.numeric.data(x) || is.factor(x)) stop("x must be numeric")
	if(!.numeric.data(y) || is.factor(y)) stop("y must be numeric")
	if(!.numeric.data(xout) || is.factor(xout)) stop("xout must be numeric")
	if(anyMissing(as.double(xout))) stop("missing values in xout")
	if(any(abs(as.double(xout)) == Inf)) stop("infinite values in xout")
	if(!is.numeric(boundary) || length(boundary) < 1 || anyMissing(boundary) || any(abs(boundary) == Inf))
		stop("boundary must be numbers: the left and right boundary factors")
	if(length(x) != length(y)) stop("x and y must have the same length")
	m <- length(xout)
	o <- order(xout)
	z <- .caller.C("S_mono_cubic_spline", as.integer(length(x)), as.double(x), as.double(y),
		boundary = as.double(rep(boundary, length = 2)), as.integer(m), as.double(xout[o]),
		y = double(m))
	r <- double(m)
	r[o] <- z$y
	list(y = r, boundary = z$boundary)
}

# Linear (method "linear") or step ("constant", right-hand weight f)
# interpolation at xout; rule 1 gives NA outside the data, 2 the end value,
# 3 linear extrapolation.
approx <- function(x, y, xout, method = "linear", n = 50, rule = 1, f = 0)
{
	if(mode(x) != "numeric" && mode(x) != "logical") stop("x must be numeric")
	if(!.numeric.data(y)) stop("y must be numeric")
	if(!.one.number(f)) stop("f must be one number")
	if(length(x) != length(y)) stop("x and y must have the same length")
	# a point whose abscissa is missing has no place on the line: it is
	# left out (sorted last, it would stand for the upper end of the data)
	keep <- !is.na(x)
	x <- x[keep]
	y <- y[keep]
	if(length(x) < 1) stop("need at least one point")
	code <- if(.one.text(method)) match(method, c("linear", "constant")) else NA
	if(is.na(code)) stop("method must be \"linear\" or \"constant\"")
	if(length(rule) != 1 || !is.numeric(rule) || is.na(rule) || !any(rule == 1:3)) stop("rule must be 1, 2 or 3")
	o <- order(x)
	x <- as.double(x[o])
	y <- as.double(y[o])
	if(missing(xout)) xout <- seq(x[1], x[length(x)], length = n)
	m <- length(xout)
	# An infinite xout lies outside the data at either end: the compiled
	# routine takes the finite ones, and these get what the rule gives there
	# (NA, the end value, or the end segment's line at infinity).
	if(!is.numeric(xout) && !is.logical(xout)) stop("xout must be numbers")
	# no points asked for: none given back
	if(m == 0) return(list(x = as.double(xout), y = double(0)))
	inf <- !is.na(xout) & abs(xout) == Inf
	xin <- as.double(xout)
	# a NaN is missing, as NA is
	xin[inf | is.na(xin)] <- NA
	z <- .Fortran("approx8", x, y, length(x), xin, m, as.integer(rule),
		as.double(if(code == 1) -1 else f), y = double(m), integer(m), NAOK = T)
	yout <- z$y
	k <- length(x)
	# Linear extrapolation continues the end segments of the interpolating
	# line.  Where abscissae are tied at an end, the segment there has no
	# width: the slope is that of the nearest segment that has one, from the
	# value the line takes at the end (the first of the tied values, as
	# interpolation gives at a tied abscissa); with every abscissa equal
	# there is no slope and the end value holds.
	endL <- y[1]
	endR <- y[k]
	slopeL <- slopeR <- NA
	if(k >= 2) {
		slopeL <- (y[2] - y[1])/(x[2] - x[1])
		slopeR <- (y[k] - y[k - 1])/(x[k] - x[k - 1])
	}
	if(rule == 3 && k >= 2 && (x[2] == x[1] || x[k - 1] == x[k])) {
		up <- seq(length = k)[x > x[1]]
		if(length(up) == 0) slopeL <- slopeR <- 0
		else {
			j <- up[1]
			slopeL <- (y[j] - y[j - 1])/(x[j] - x[j - 1])
			j <- max(seq(length = k)[x < x[k]])
			endR <- y[j + 1]
			slopeR <- (y[j + 1] - y[j])/(x[j + 1] - x[j])
		}
		lo <- !is.na(xout) & !inf & xout < x[1]
		hi <- !is.na(xout) & !inf & xout > x[k]
		yout[lo] <- endL + (xout[lo] - x[1]) * slopeL
		yout[hi] <- endR + (xout[hi] - x[k]) * slopeR
	}
	if(any(inf)) {
		for(i in seq(along = xout)[inf]) {
			hi <- xout[i] > 0
			end <- if(hi) endR else endL
			yout[i] <- if(rule == 1) NA else if(rule == 2 || k < 2 || code == 2) end else {
				slope <- if(hi) slopeR else slopeL
				if(is.na(slope) || slope == 0) end else if(hi) slope * Inf else -slope * Inf
			}
		}
	}
	list(x = xout, y = yout)
}

# Nadaraya-Watson kernel regression of y on x with the box, triangle,
# parzen or normal kernel at the points x.points (n.points evenly spaced
# over the range of x when missing).
# Whether a kernel width h is too small for the routines: each kernel value
# is up to about 1.1 / h, and n of them (times the largest |y| for a
# smooth) are summed; a sum that overflows gave NaN smooths and infinite
# densities.
.kernel.overflows <- function(h, n, ymax = 1) !(n * 1.1 * max(1, ymax) / h < Inf)
ksmooth <- function(x, y, kernel = "box", bandwidth = 0.5, x.points, n.points = max(100, length(x)))
{
	code <- if(.atomic.data(kernel)) match(kernel, c("box", "triangle", "parzen", "normal")) else NA
	if(is.na(code)) stop("kernel must be one of \"box\", \"triangle\", \"parzen\", \"normal\"")
	if(!.numeric.data(x)) stop("x must be numeric")
	if(!.numeric.data(y)) stop("y must be numeric")
	if(length(x) != length(y)) stop("x and y must have the same length")
	if(any(is.na(x)) || any(is.na(y))) stop("missing values are not allowed in x or y")
	if(!.one.positive(bandwidth)) stop("bandwidth must be positive")
	if(.kernel.overflows(bandwidth, length(x), max(abs(y))))
		stop("bandwidth is too small: the kernel's weights (about 1/bandwidth each) overflow")
	if(missing(x.points)) {
		if(!.one.number(n.points) || n.points < 0 || n.points >= 2^31)
			stop("n.points must be one number: how many points, 1 or more")
		x.points <- seq(min(x), max(x), length = n.points)
	}
	if(!is.numeric(x.points) || length(x.points) < 1 || any(is.na(x.points)))
		stop("x.points must be numbers, at least one, none missing")
	if(any(abs(x.points) == Inf)) stop("x.points must be finite")
	m <- length(x.points)
	z <- .Fortran("ksmoreg8", as.double(x), as.double(y), length(x), as.double(x.points),
		y = double(m), m, as.integer(code), as.double(bandwidth), NAOK = T)
	list(x = x.points, y = z$y)
}

# Kernel density of x at the points x.points with the same kernels.
kdensity <- function(x, kernel = "normal", bandwidth = 0.5, x.points)
{
	code <- if(.one.text(kernel)) match(kernel, c("box", "triangle", "parzen", "normal")) else NA
	if(is.na(code)) stop("kernel must be one of \"box\", \"triangle\", \"parzen\", \"normal\"")
	if(!.one.positive(bandwidth)) stop("bandwidth must be positive")
	if(.kernel.overflows(bandwidth, length(x)))
		stop("bandwidth is too small: the kernel's values (about 1/bandwidth each) overflow")
	if(!is.numeric(x.points) || length(x.points) < 1 || any(is.na(x.points)))
		stop("x.points must be numbers, at least one, none missing")
	m <- length(x.points)
	z <- .Fortran("ksmoden8", as.double(x), length(x), as.double(x.points), y = double(m), m,
		as.integer(code), as.double(bandwidth))
	list(x = x.points, y = z$y)
}

# Counts of pairs of x by bin lag over nb bins, with the bin width.
bw.bins <- function(x, nb = 1000)
{
	if(!.one.count(nb, 1)) stop("nb must be one whole number of bins, 1 or more")
	if(!.numeric.data(x)) stop("x must be numeric")
	x <- as.double(x)
	if(anyMissing(x) || any(abs(x) == Inf)) stop("missing or infinite values in x")
	z <- .C("S_bw_den_bin8", as.integer(length(x)), as.integer(nb), d = double(1),
		as.double(x), cnt = integer(nb))
	list(n = length(x), nb = as.integer(nb), d = z$d, cnt = z$cnt)
}

# A bandwidth criterion ("ucv", "bcv", "phi4", "phi6") of binned data at
# each trial bandwidth h.
bw.criterion <- function(bins, h, type = "ucv")
{
	name <- if(.one.text(type)) switch(type, ucv = "S_bw_ucv_bin8", bcv = "S_bw_bcv_bin8",
		phi4 = "S_bw_phi4_bin8", phi6 = "S_bw_phi6_bin8")
	if(is.null(name)) stop("type must be one of \"ucv\", \"bcv\", \"phi4\", \"phi6\"")
	u <- double(length(h))
	for(i in seq(along = h))
		u[i] <- .C(name, as.integer(bins$n), as.integer(bins$nb), as.double(bins$d),
			as.integer(bins$cnt), as.double(h[i]), u = double(1))$u
	u
}

# Hexagonal bins of (x, y): occupied cells with counts and centres of mass
# on a lattice `size` cells across the x range.
hexbin.cells <- function(x, y, size = 20, shape = 1, xbnds = range(x), ybnds = range(y))
{
	if(length(x) != length(y)) stop("x and y must have the same length")
	if((mode(x) != "numeric" && mode(x) != "logical") || (mode(y) != "numeric" && mode(y) != "logical"))
		stop("x and y must be numeric")
	if(any(is.na(x)) || any(is.na(y))) stop("missing values are not allowed in x or y")
	if((missing(xbnds) && !(xbnds[1] < xbnds[2])) || (missing(ybnds) && !(ybnds[1] < ybnds[2])))
		stop("x and y must each take two or more values, or xbnds and ybnds be given")
	if(!is.numeric(size) || length(size) != 1 || is.na(size) || size <= 0)
		stop("size must be one positive number")
	if(!is.numeric(shape) || length(shape) != 1 || is.na(shape) || shape <= 0)
		stop("shape must be one positive number")
	if(!is.numeric(xbnds) || length(xbnds) != 2 || any(is.na(xbnds)) || !(xbnds[1] < xbnds[2]) ||
		!is.numeric(ybnds) || length(ybnds) != 2 || any(is.na(ybnds)) || !(ybnds[1] < ybnds[2]))
		stop("xbnds and ybnds must each be two numbers, the first below the second")
	.single.check(x = x, y = y, size = size, shape = shape, xbnds = xbnds, ybnds = ybnds)
	jmax <- floor(size + 1.5001)
	imax <- 2 * floor((size * shape)/sqrt(3) + 1.5001)
	lmax <- jmax * imax
	n <- length(x)
	z <- .Fortran("sshexbin", as.single(x), as.single(y), cell = integer(lmax),
		count = integer(lmax), xcm = single(lmax), ycm = single(lmax), as.single(size),
		as.single(shape), as.single(xbnds), as.single(ybnds), dim = as.integer(c(imax, jmax)),
		n = as.integer(n))
	k <- seq(length = z$n)
	list(cell = z$cell[k], count = z$count[k], xcm = z$xcm[k], ycm = z$ycm[k],
		dimen = z$dim, size = size, shape = shape, xbnds = xbnds, ybnds = ybnds)
}

# The hexagon cell number of each point (x, y) of the lattice of `bins`.
hexbin.id <- function(x, y, bins)
{
	if(length(x) != length(y)) stop("x and y must have the same length")
	if(!is.list(bins) || !.one.positive(bins$size) || !.one.positive(bins$shape) ||
		length(bins$xbnds) != 2 || length(bins$ybnds) != 2 || !.whole.in(bins$dimen, 1, 2^31) ||
		length(bins$dimen) != 2 || any(is.na(c(bins$xbnds, bins$ybnds))) ||
		!(bins$xbnds[1] < bins$xbnds[2]) || !(bins$ybnds[1] < bins$ybnds[2]))
		stop("bins must be the lattice of hexbin.cells")
	.single.check(x = x, y = y)
	.Fortran("sshexcel", as.single(x), as.single(y), cell = integer(length(x)),
		as.single(bins$size), as.single(bins$shape), as.single(bins$xbnds),
		as.single(bins$ybnds), as.integer(c(bins$dimen[1], bins$dimen[2])),
		as.integer(length(x)))$cell
}

# Counts smoothed over two rings of neighbours with weights wts; the
# lattice has ncol columns and nmax cells in all.
hexbin.smooth <- function(cell, count, ncol, nmax, wts = c(48, 4, 1))
{
	if(length(cell) != length(count)) stop("cell and count must have the same length")
	if(!.one.count(ncol, 1) || !.one.count(nmax, max(1, length(cell))))
		stop("ncol must be a whole number of columns and nmax one of cells, at least one per cell given")
	if(length(wts) != 3 || !.whole.in(wts, -2^31, 2^31)) stop("wts must be three whole numbers")
	if(!.whole.in(cell, 1, nmax)) stop("cell must hold cells of the lattice, from 1 to nmax")
	if(!(is.logical(count) && !anyMissing(count)) && !.whole.in(count, -2^31 + 1, 2^31 - 1))
		stop("count must hold whole numbers")
	z <- .Fortran("sshexsmo", cell = as.integer(c(cell, integer(nmax - length(cell)))),
		count = as.integer(c(count, integer(nmax - length(cell)))), n = length(cell),
		as.integer(nmax), integer(nmax), as.integer(ncol), as.integer(wts))
	k <- seq(length = z$n)
	list(cell = z$cell[k], count = z$count[k])
}

# Erosion order of the occupied cells (increasing cell numbers) of a
# lattice with dimen = c(rows, columns).
hexbin.erode <- function(cell, count, dimen)
{
	if(length(dimen) != 2 || !.whole.in(dimen, 1, 2^31)) stop("dimen must be two whole numbers of rows and columns")
	lmax <- dimen[1] * dimen[2]
	if(length(cell) != length(count)) stop("cell and count must have the same length")
	if(!.whole.in(cell, 1, lmax) || any(cell[-1] <= cell[-length(cell)]))
		stop("cell must hold cells of the lattice in increasing order")
	if(!.whole.in(count, 1, 2^31)) stop("count must hold whole numbers of 1 or more")
	.Fortran("ssherode", as.integer(cell), as.integer(count), length(cell),
		as.integer(dimen), erode = integer(lmax), integer(lmax), integer(lmax),
		integer(lmax), integer(6 * lmax), integer(lmax + 1))$erode[seq(along = cell)]
}

# Two-way histogram of (x, y) over the breaks xb and yb; cells are closed
# on the left, open on the right.
hist2d <- function(x, y, xb, yb, density = F)
{
	if(length(x) != length(y)) stop("x and y must have the same length")
	if(length(xb) < 2 || length(yb) < 2 || any(is.na(c(xb, yb))) || any(xb[-1] <= xb[-length(xb)]) ||
		any(yb[-1] <= yb[-length(yb)]))
		stop("xb and yb must each hold two or more increasing breaks")
	.single.check(x = x, y = y, xb = xb, yb = yb)
	nx <- length(xb) - 1
	ny <- length(yb) - 1
	z <- .Fortran("hist2d", as.single(x), as.single(y), length(x), as.single(xb),
		length(xb), as.single(yb), length(yb), as.logical(density), z = single(nx * ny))$z
	matrix(z, nx, ny)
}

# Local regression (loess) of y on the columns of x: surface "interpolate"
# (k-d tree and vertex interpolation) or "direct"; statistics "none",
# "approximate" (interpolate: "1.approx" from the operator's diagonal or
# "2.approx" from the span) or "exact".  The result keeps the interpolated
# surface as plain vectors for predict.loess.surface.
loess.fit <- function(x, y, weights = rep(1, n), span = 0.75, degree = 2,
	surface = "interpolate", statistics = "approximate", cell = 0.2,
	parametric = integer(0), drop.square = integer(0))
{
	x <- as.matrix(x)
	n <- nrow(x)
	d <- ncol(x)
	if(length(y) != n) stop("x and y must have the same number of observations")
	if(length(weights) != n) stop("weights must have one value per observation")
	if(any(is.na(x)) || any(is.na(y))) stop("missing values in x or y")
	if(!.one.flag(degree) || !any(degree == 0:2)) stop("degree must be 0, 1 or 2")
	if(d > 8) stop("loess handles at most 8 predictors")
	if(!.one.positive(span)) stop("span must be one positive number")
	if(!.one.positive(cell)) stop("cell must be one positive number")
	# the parametric variables and those whose squares are dropped are
	# columns of x, each named once
	if(length(parametric) > d || !.whole.in(parametric, 1, d) || any(duplicated(parametric)))
		stop("parametric must give distinct columns of x")
	if(length(drop.square) > d || !.whole.in(drop.square, 1, d) || any(duplicated(drop.square)))
		stop("drop.square must give distinct columns of x")
	if(!is.character(surface) || length(surface) != 1 || !is.character(statistics) ||
		length(statistics) != 1)
		stop("surface and statistics must each be one character string")
	mode <- if(statistics == "approximate")
		paste(surface, if(surface == "interpolate") "1.approx" else "approximate", sep = "/")
	else paste(surface, statistics, sep = "/")
	if(!any(mode == c("interpolate/none", "direct/none", "interpolate/1.approx",
		"interpolate/2.approx", "direct/approximate", "interpolate/exact", "direct/exact")))
		stop("surface must be \"interpolate\" or \"direct\", and statistics \"approximate\", \"exact\" or \"none\"")
	# parametric coordinates come after those used for distances
	cdeg <- rep(as.integer(degree), d)
	cdeg[drop.square] <- 1
	nvmax <- max(200, n)
	z <- .caller.C("loess_raw", as.double(y), as.double(x), as.double(weights), as.double(weights),
		as.integer(d), as.integer(n), as.double(span), as.integer(degree),
		as.integer(d - length(parametric)), as.integer(cdeg), as.integer(length(drop.square)),
		as.double(cell), as.character(mode), fitted = double(n), parameter = integer(7),
		a = integer(nvmax), xi = double(nvmax), vert = double(2 * d),
		vval = double((d + 1) * nvmax), diagonal = double(n), trace = double(1),
		one.delta = double(1), two.delta = double(1), as.integer(statistics == "exact"))
	r <- list(fitted = z$fitted, residuals = as.double(y) - z$fitted, trace = z$trace,
		one.delta = z$one.delta, two.delta = z$two.delta, diagonal = z$diagonal)
	if(surface == "interpolate") {
		p <- z$parameter
		r$kd <- list(parameter = p, a = z$a[seq(length = p[4])], xi = z$xi[seq(length = p[4])],
			vert = z$vert, vval = z$vval[seq(length = (d + 1) * p[5])])
	}
	r
}

# Evaluates a kept loess surface at the rows of newx; the vectors are
# checked against the parameters before the compiled code sees them.
predict.loess.surface <- function(kd, newx)
{
	p <- as.integer(kd$parameter)
	if(length(p) != 7) stop("loess surface is damaged: parameter vector must have 7 entries")
	d <- p[1]
	newx <- as.matrix(newx)
	if(ncol(newx) != d) stop("newx must have one column per predictor")
	if(length(kd$a) != p[4] || length(kd$xi) != p[4] || length(kd$vert) != 2 * d ||
		length(kd$vval) != (d + 1) * p[5])
		stop("loess surface is damaged: its vectors do not match its parameters")
	m <- nrow(newx)
	.C("loess_ifit", p, as.integer(kd$a), as.double(kd$xi), as.double(kd$vert),
		as.double(kd$vval), as.integer(m), as.double(newx), fit = double(m))$fit
}

# Direct loess fits at the rows of newx, with the operator rows when se is
# true (family "gaussian") .
loess.direct <- function(x, y, newx, weights = rep(1, n), span = 0.75, degree = 2, se = F)
{
	x <- as.matrix(x)
	n <- nrow(x)
	d <- ncol(x)
	newx <- as.matrix(newx)
	m <- nrow(newx)
	if(length(y) != n) stop("x and y must have the same number of observations")
	if(length(weights) != n) stop("weights must have one value per observation")
	if(ncol(newx) != d) stop("newx must have one column per predictor")
	if(length(degree) != 1 || !any(degree == 0:2)) stop("degree must be 0, 1 or 2")
	if(!.one.positive(span)) stop("span must be a positive number")
	if(d > 8) stop("loess handles at most 8 predictors")
	cdeg <- rep(as.integer(degree), d)
	if(!se)
		return(.C("loess_dfit", as.double(y), as.double(x), as.double(newx),
			as.double(weights), as.double(span), as.integer(degree), as.integer(d), cdeg,
			0:0, as.integer(d), as.integer(n), as.integer(m), fit = double(m))$fit)
	z <- .C("loess_dfitse", as.double(y), as.double(x), as.double(newx), as.double(weights),
		as.double(weights), 1:1, as.double(span), as.integer(degree), as.integer(d), cdeg, 0:0,
		as.integer(d), as.integer(n), as.integer(m), fit = double(m), L = double(m * n))
	list(fit = z$fit, L = matrix(z$L, m, n))
}

# Bisquare robustness weights from residuals, and pseudovalues.
loess.robustness <- function(residuals)
{
	if(!.numeric.data(residuals) || !length(residuals)) stop("residuals must be numbers, at least one")
	r <- as.double(residuals)
	if(anyMissing(r) || any(abs(r) == Inf)) stop("missing or infinite residuals")
	n <- length(residuals)
	.Fortran("lowesw", as.double(residuals), n, w = double(n), integer(n))$w
}
loess.pseudovalues <- function(y, fitted, weights = rep(1, n), robustness = rep(1, n))
{
	n <- length(y)
	if(length(fitted) != n || length(weights) != n || length(robustness) != n)
		stop("fitted, weights and robustness must have one value per value of y")
	.Fortran("lowesp", n, as.double(y), as.double(fitted), as.double(weights),
		as.double(robustness), integer(n), y = double(n))$y
}
