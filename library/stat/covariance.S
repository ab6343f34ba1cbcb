# Variances, covariances and correlations with a choice of what to do with
# missing values (na.method): "fail" stops when any value is missing,
# "include" lets a variable with missing values give missing results,
# "available" uses for each pair of variables the rows where both are
# present.  The compiled routines return centred cross-products and the
# counts of present values; the division is done here.

# (a bad na.method is reported against the call of the function using it)
.cov.code <- function(na.method)
{
	code <- if(.one.text(na.method)) match(na.method, c("fail", "include", "available")) else NA
	if(length(code) != 1 || is.na(code))
		{ frame.attr("name.caller") <- T; stop("na.method must be one of \"fail\", \"include\" or \"available\"") }
	code
}

.cov.matrix <- function(x)
{
	if(is.null(dim(x))) x <- matrix(x, ncol = 1)
	storage.mode(x) <- "double"
	x
}

# Powers of two that bring the largest finite magnitude of each column of x
# near 1.  Scaling a column by a power of two is exact, so cross-products
# of the scaled columns are those of the data times a power of two, bit for
# bit, while squares of very large or very small values neither overflow
# nor underflow.
.cov.exponents <- function(x)
{
	e <- double(ncol(x))
	for(j in seq(length = ncol(x))) {
		v <- abs(x[, j])
		v <- v[!is.na(v) & v != Inf & v > 0]
		if(length(v)) e[j] <- min(max(floor(log2(max(v))), -1022), 1023)
	}
	e
}

.cov.scaled <- function(x, e)
{
	for(j in seq(length = ncol(x))) if(e[j] != 0) x[, j] <- x[, j] * 2^(-e[j])
	x
}

# r times 2^e, in two halves so that no factor overflows on its own.
.cov.unscale <- function(r, e)
{
	h <- floor(e / 2)
	(r * 2^h) * 2^(e - h)
}

# Cross-products of the columns of x (and of y), each divided by its count
# less one (or by its count when unbiased is false).  The columns are
# scaled by powers of two for the sums and the results scaled back.
.cov.products <- function(x, y, code, unbiased)
{
	x <- .cov.matrix(x)
	ex <- .cov.exponents(x)
	x <- .cov.scaled(x, ex)
	if(!is.null(y)) {
		y <- .cov.matrix(y)
		ey <- .cov.exponents(y)
		y <- .cov.scaled(y, ey)
	}
	else ey <- ex
	r <- .cov.scaled.products(x, y, code, unbiased)
	px <- length(ex)
	py <- length(ey)
	r <- .cov.unscale(r, rep(ex, py) + rep(ey, rep(px, py)))
	if(px == 1 && py == 1) as.vector(r) else matrix(r, px, py)
}

.cov.scaled.products <- function(x, y, code, unbiased)
{
	n <- nrow(x)
	px <- ncol(x)
	if(is.null(y)) {
		z <- .C("S_Var1_NA", as.integer(n), as.integer(px), x = x, nacode = as.integer(code),
			counts = integer(px), pairs = integer(px * px), r = double(px * px),
			NAOK = T, specialsok = T)
		py <- px
	}
	else {
		y <- .cov.matrix(y)
		if(nrow(y) != n) stop("x and y must have the same number of rows")
		py <- ncol(y)
		z <- .C("S_Var2_NA", as.integer(n), as.integer(px), x = x, as.integer(py), y = y,
			nacode = as.integer(code), xcounts = integer(px), ycounts = integer(py),
			pairs = integer(px * py), r = double(px * py), NAOK = T, specialsok = T)
	}
	count <- if(z$nacode == 3) z$pairs else rep(n, px * py)
	r <- z$r / (if(unbiased) count - 1 else count)
	r[count == 0] <- NA	# no rows: nothing to measure
	if(px == 1 && py == 1) r else matrix(r, px, py)
}

# The error of na.method "fail", in the words of the function called (fun):
# NULL when nothing is missing.
.cov.fail <- function(fun, x, y)
{
	miss <- sum(is.na(x)) + sum(is.na(y))
	if(miss == 0) return(NULL)
	paste("There are ", miss, " missing value(s) in x and/or y passed to ", fun,
		" with na.method=\"fail\": give na.method=\"include\" or \"available\" to handle them", sep = "")
}

# x and y: numbers, logical values or a matrix of them (as.matrix makes
# one of a data frame), y with the rows of x.  (The kinds are told by a
# switch over the routine mode() calls, as in seq.)
.cov.data <- function(x, y)
{
	# (an array of three or more extents has no columns to take)
	switch(.Internal(mode(x), "S_extract", T, 5), numeric = , logical = if(length(dim(x)) > 2)
		{ frame.attr("name.caller") <- T; stop("x must be a vector or a matrix") },
		{ frame.attr("name.caller") <- T; stop("x must be numeric") })
	switch(.Internal(mode(y), "S_extract", T, 5), "NULL" = NULL, numeric = , logical = {
		if(length(dim(y)) > 2) { frame.attr("name.caller") <- T; stop("y must be a vector or a matrix") }
		rx <- if(length(dim(x)) == 2) dim(x)[1] else length(x)
		ry <- if(length(dim(y)) == 2) dim(y)[1] else length(y)
		if(rx != ry) { frame.attr("name.caller") <- T; stop("x and y must have the same number of rows") }
	}, { frame.attr("name.caller") <- T; stop("y must be numeric") })
	invisible(T)
}

var <- function(x, y = NULL, na.method = "fail", unbiased = T)
{
	.cov.data(x, y)
	switch(.Internal(mode(unbiased), "S_extract", T, 5), logical = , numeric = NULL, stop("unbiased must be TRUE or FALSE"))
	if(length(unbiased) != 1 || is.na(unbiased)) stop("unbiased must be TRUE or FALSE")
	code <- .cov.code(na.method)
	if(code == 1 && !is.null(msg <- .cov.fail("var", x, y))) stop(msg)
	if(code == 3 && (any(is.na(x)) || any(is.na(y))))
		return(.cov.pairwise(x, y, F, unbiased))
	.cov.products(x, y, code, unbiased)
}

cor <- function(x, y = NULL, trim = 0, na.method = "fail")
{
	.cov.data(x, y)
	if(!.one.number(trim)) stop("trim must be one number")
	if(trim > 0) {
		# in single precision: the columns scaled by powers of two first
		# (see .cov.exponents), which leaves a correlation as it is
		x <- .cov.matrix(x)
		x <- .cov.scaled(x, .cov.exponents(x))
		if(!is.null(y)) {
			y <- .cov.matrix(y)
			y <- .cov.scaled(y, .cov.exponents(y))
		}
		return(.classic.cov(x, if(is.null(y)) x else y, F, trim))
	}
	code <- .cov.code(na.method)
	if(code == 1 && !is.null(msg <- .cov.fail("cor", x, y))) stop(msg)
	if(code == 3 && (any(is.na(x)) || any(is.na(y))))
		return(.cov.pairwise(x, y, T))
	# a correlation does not change when a column is scaled by a power of
	# two, and the scaled sums of squares stay finite and normal
	x <- .cov.matrix(x)
	x <- .cov.scaled(x, .cov.exponents(x))
	if(!is.null(y)) {
		y <- .cov.matrix(y)
		y <- .cov.scaled(y, .cov.exponents(y))
	}
	r <- .cov.products(x, y, code, T)
	px <- ncol(x)
	sx <- sqrt(.cov.variances(x, code))
	if(is.null(y)) {
		py <- px
		sy <- sx
	}
	else {
		py <- ncol(y)
		sy <- sqrt(.cov.variances(y, code))
	}
	r <- r / (rep(sx, py) * rep(sy, rep(px, py)))
	if(px == 1 && py == 1) as.vector(r) else matrix(r, px, py)
}

# Covariances (or correlations, when correlation is true) over the rows
# where both variables of each pair are present: each pair is handed to the
# routine with the values of either variable blanked where the other is
# missing, so the cross-product and the two variances come from the same
# rows, centred by the means of those rows (the routine alone centres each
# variable by the mean of all its present values).  A covariance is divided
# by the pair's count less one (or by its count when unbiased is false); a
# pair with no rows in common gives NA.
.cov.pairwise <- function(x, y, correlation, unbiased = T)
{
	x <- .cov.matrix(x)
	same <- is.null(y)
	y <- if(same) x else .cov.matrix(y)
	if(nrow(y) != nrow(x)) stop("x and y must have the same number of rows")
	px <- ncol(x)
	py <- ncol(y)
	# columns scaled by powers of two (see .cov.exponents), covariances
	# scaled back
	ex <- .cov.exponents(x)
	ey <- if(same) ex else .cov.exponents(y)
	x <- .cov.scaled(x, ex)
	y <- if(same) x else .cov.scaled(y, ey)
	r <- matrix(NA, px, py)
	for(j in seq(length = py)) for(i in seq(length = if(same) j else px)) {
		u <- x[, i]
		v <- y[, j]
		u[is.na(v)] <- NA
		v[is.na(u)] <- NA
		z <- .C("S_Var1_NA", as.integer(length(u)), 2:2, .cov.matrix(cbind(u, v)), nacode = 3:3,
			counts = integer(2), pairs = integer(4), r = double(4), NAOK = T, specialsok = T)
		count <- z$pairs[3]
		r[i, j] <- if(correlation) z$r[3] / sqrt(z$r[1] * z$r[4])
			else if(count == 0) NA
			else .cov.unscale(z$r[3] / (if(unbiased) count - 1 else count), ex[i] + ey[j])
		if(same) r[j, i] <- r[i, j]
	}
	if(px == 1 && py == 1) as.vector(r) else r
}

# The variance of each column of x alone.
.cov.variances <- function(x, code)
{
	p <- ncol(x)
	v <- double(p)
	for(i in seq(length = p)) v[i] <- .cov.products(x[, i], NULL, code, T)
	v
}

# Squared Mahalanobis distances of the rows of x from center under the
# covariance cov (or its inverse, when inverted is true).  A row with a
# missing value is skipped by the routine and gets NA.
mahalanobis <- function(x, center, cov, inverted = F)
{
	.cov.data(x, NULL)
	if(mode(center) != "numeric" && mode(center) != "logical") stop("center must be numeric")
	if(mode(cov) != "numeric" && mode(cov) != "logical") stop("cov must be a numeric matrix")
	if(!.one.flag(inverted)) stop("inverted must be TRUE or FALSE")
	x <- .cov.matrix(x)
	if(ncol(x) == 1 && length(center) > 1) x <- matrix(x, nrow = 1)
	n <- nrow(x)
	p <- ncol(x)
	if(length(center) != p) stop("center must have one value per column of x")
	if(length(cov) != p * p)
		stop(paste("cov must be a", p, "by", p, "matrix, one row and column per column of x"))
	if(anyMissing(cov) || any(abs(cov) == Inf)) stop("missing or infinite values are not allowed in cov")
	icov <- if(inverted) cov else solve(cov)
	if(length(icov) != p * p)
		stop(paste("cov must be a", p, "by", p, "matrix, one row and column per column of x"))
	if(n == 0) return(double(0))
	skip <- if(p > 0) as.integer(is.na(x) %*% rep(1, p) > 0) else integer(n)
	d <- rep(NA, n)
	storage.mode(d) <- "double"
	x[is.na(x)] <- 0
	.Fortran("mahala", x, as.double(center), as.double(icov), as.integer(n), as.integer(p),
		skip, double(p), d = d, NAOK = T)$d
}
