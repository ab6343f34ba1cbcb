# Classic statistical routines, second group: lowess and resistant
# smoothers, the resistant two-way fit, kernel densities.  Each function
# checks and shapes its arguments and calls its compiled routine by name.

# Robust locally weighted smooth of y on x; the points are sorted by x.
lowess <- function(x, y, f = 2/3, iter = 3, delta = 0.01 * (max(x) - min(x)))
{
	if(length(x) != length(y)) stop("x and y must have the same length")
	if(any(is.na(x)) || any(is.na(y))) stop("missing values are not allowed in x or y")
	if(any(abs(x) == Inf) || any(abs(y) == Inf)) stop("infinite values are not allowed in x or y")
	if(length(x) < 1) stop("there are no points")
	if(!(max(x) - min(x) < Inf)) stop("values too large: the range of x overflows")
	if(!.one.number(f)) stop("f must be one number")
	# a negative count would leave the fitted values unset
	if(!.one.count(iter)) stop("iter must be one whole number, 0 or more")
	if(!.one.number(delta)) stop("delta must be one number")
	o <- order(x)
	x <- as.double(x[o])
	y <- as.double(y[o])
	n <- length(x)
	z <- .Fortran("lowess8", x, y, n, as.double(f), as.integer(iter), as.double(delta),
		ys = double(n), double(n), double(n))
	list(x = x, y = z$ys)
}

# The resistant smooth 4(3RSR)2H of a sequence, twiced when twiceit is true.
smooth <- function(x, twiceit = F)
{
	n <- length(x)
	.Fortran(if(twiceit) "x43tw8" else "x43s2h8", as.double(x), y = double(n), n)$y
}

# Resistant additive fit of a matrix: overall value, row and column effects,
# residuals and the number of sweeps; trim 0.5 is median polish.  The
# routine counts maxit + 1 sweeps when the fit did not converge.
twoway <- function(x, trim = 0.5, tol = 0, maxit = 10)
{
	d <- dim(x)
	if(length(d) != 2) stop("x must be a matrix")
	if(any(d < 1)) stop("x must have at least one row and one column")
	if(any(abs(x) == Inf, na.rm = T)) stop("infinite values are not allowed")
	x[is.na(x)] <- NA	# NaN cells are missing too
	z <- .Fortran("twoway8", r = as.double(x), d[1], d[2], row = double(d[1]),
		col = double(d[2]), a = double(1), as.double(trim), as.double(tol),
		as.integer(maxit), iter = integer(1), double(1), double(max(d)), NAOK = T)
	if(z$iter > maxit) warning(paste("twoway did not converge in", maxit, "iterations"))
	res <- x
	res[] <- z$r
	list(grand = z$a, row = z$row, col = z$col, residuals = res, iter = z$iter)
}

# Kernel density estimate at n evenly spaced points from..to.
density <- function(x, n = 50, window = "g", width, from, to)
{
	x <- as.double(x)
	if(any(is.na(x))) stop("missing values are not allowed in x")
	if(any(abs(x) == Inf)) stop("infinite values are not allowed in x")
	code <- match(window, c("r", "t", "c", "g"))
	if(is.na(code)) stop("window must be one of \"r\", \"t\", \"c\", \"g\"")
	if(length(x) < 1) stop("there are no points")
	if(!is.numeric(n) || length(n) != 1 || is.na(n) || n < 1 || n != floor(n))
		stop("n must be one whole number of points, 1 or more")
	if(missing(width)) {
		# the default width comes from the spread, which one value or
		# values all equal do not have
		if(length(x) < 2 || !(var(x) > 0))
			stop("x has no spread (one value, or all values equal): give width")
		width <- 2 * (4 * sqrt(var(x)) * length(x)^(-1/5))
	}
	if(!is.numeric(width) || length(width) != 1 || is.na(width) || !(width > 0) || width == Inf)
		stop("width must be one positive number")
	if(.kernel.overflows(width, length(x)))
		stop("width is too small: the window's values (about 1/width each) overflow")
	if(missing(from)) from <- min(x) - width/2
	if(missing(to)) to <- max(x) + width/2
	if(!.one.number(from) || !.one.number(to) || from > to)
		stop("from and to must be two numbers, from not above to")
	z <- .Fortran("fitden8", sort(x), length(x), as.integer(code), as.double(width),
		as.double(from), as.double(to), as.integer(n), y = double(n))
	list(x = seq(from, to, length = n), y = z$y)
}
