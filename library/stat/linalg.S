# Bessel functions of real or complex x and real order nu over the internal
# routine S_internal_amos_bessel; its fourth argument picks the kind by its
# first letter and the third asks for the exponentially scaled values.  The
# bodies are in braces because their call images are not their formals.

besselI <- function(x, nu, expon.scaled = F) { .Internal(besselI(x, nu, expon.scaled, "I"), "S_internal_amos_bessel", T, 0) }
besselJ <- function(x, nu) { .Internal(besselJ(x, nu, F, "J"), "S_internal_amos_bessel", T, 0) }
besselK <- function(x, nu, expon.scaled = F) { .Internal(besselK(x, nu, expon.scaled, "K"), "S_internal_amos_bessel", T, 0) }
besselY <- function(x, nu) { .Internal(besselY(x, nu, F, "Y"), "S_internal_amos_bessel", T, 0) }

# QR decomposition and the results derived from it.  qr() factors x by
# Householder reflections with limited pivoting (dqr): a column whose
# remaining norm falls below tol times its initial norm is moved to the end
# and left out of the rank.  The helpers apply the factor to the columns of y
# through dqrsl1, whose job code picks the result: 10000 Q y, 1000 Q'y,
# 100 coefficients, 10 residuals, 1 fitted values.  Coefficients come back in
# the order of the columns of x, NA for the columns left out of the rank.

qr <- function(x, tol = 1e-07)
{
	if(mode(x) != "numeric" && mode(x) != "logical")
		stop("qr: x must be a numeric matrix")
	d <- dim(x)
	if(length(d) != 2) d <- c(length(x), 1)
	n <- d[1]
	p <- d[2]
	if(n < 1 || p < 1)
		stop("qr: x has no rows or no columns")
	x <- .linalg.double(x)
	dim(x) <- c(n, p)
	z <- .Fortran("dqr", qr = x, c(n, p), pivot = 1:p, qraux = .linalg.double(rep(0, p)),
		.linalg.double(tol[1]), .linalg.double(rep(0, 2 * p)), rank = 0)
	list(qr = z[["qr"]], rank = z[["rank"]], qraux = z[["qraux"]], pivot = z[["pivot"]])
}

qr.coef <- function(qr, y) .qr.apply(qr, y, 100)
qr.qy <- function(qr, y) .qr.apply(qr, y, 10000)
qr.qty <- function(qr, y) .qr.apply(qr, y, 1000)
qr.resid <- function(qr, y) .qr.apply(qr, y, 10)
qr.fitted <- function(qr, y) .qr.apply(qr, y, 1)

# Applies the factor in qr (a value of qr()) to each column of y by job.
.qr.apply <- function(qr, y, job)
{
	a <- qr[["qr"]]
	d <- dim(a)
	n <- d[1]
	p <- d[2]
	k <- qr[["rank"]]
	if(mode(y) != "numeric" && mode(y) != "logical")
		stop("y must be numeric")
	yd <- dim(y)
	if(length(yd) == 2) {
		ny <- yd[2]
		if(yd[1] != n) stop("y and the qr object have different numbers of rows")
	}
	else {
		ny <- 1
		if(length(y) != n) stop("y and the qr object have different numbers of rows")
	}
	y <- .linalg.double(y)
	n2 <- 1
	if(job == 100) n2 <- k * ny
	if(job == 10 || job == 1) n2 <- n * ny
	if(n2 < 1) n2 <- 1
	z <- .Fortran("dqrsl1", a, n, qr[["qraux"]], k, y, ny, out1 = .linalg.double(rep(0, n * ny)),
		out2 = .linalg.double(rep(0, n2)), job, info = 0)
	if(job == 100) {
		if(z[["info"]] != 0)
			stop("exact singularity in qr.coef")
		b <- .linalg.double(rep(NA, p * ny))
		if(k > 0) {
			piv <- qr[["pivot"]]
			b[rep(piv[1:k], ny) + rep((0:(ny - 1)) * p, rep(k, ny))] <- z[["out2"]]
		}
		if(length(yd) == 2) dim(b) <- c(p, ny)
		return(b)
	}
	if(job == 10 || job == 1) r <- z[["out2"]] else r <- z[["out1"]]
	if(length(yd) == 2) dim(r) <- yd
	r
}

# x with double-precision storage and no other change of its data.
.linalg.double <- function(x)
{
	storage.mode(x) <- "double"
	x
}

# Cholesky factor R (upper triangular, R'R = x) of a symmetric positive
# definite x through chol, which checks the symmetry exactly.  With pivot = T
# the diagonal pivoting factors a semidefinite x too; the result then carries
# the attributes "pivot" (the permutation) and "rank".

chol <- function(x, pivot = F)
{
	if(mode(x) != "numeric" && mode(x) != "logical")
		stop("chol: x must be a numeric matrix")
	d <- dim(x)
	if(length(d) != 2) {
		if(length(x) != 1) stop("chol: x must be a square matrix")
		d <- c(1, 1)
	}
	n <- d[1]
	if(d[2] != n) stop("chol: x must be a square matrix")
	if(n < 1) stop("chol: x has no rows")
	x <- .linalg.double(x)
	dim(x) <- d
	job <- 0
	if(pivot) job <- 1
	z <- .Fortran("chol", r = x, n, .linalg.double(rep(0, n)), pivot = rep(0, n), job, info = 0)
	info <- z[["info"]]
	if(info < 0) stop("chol: the matrix is not symmetric")
	r <- z[["r"]]
	if(pivot) {
		attr(r, "pivot") <- z[["pivot"]]
		attr(r, "rank") <- info
	}
	else if(info < n)
		stop(paste("chol: the leading minor of order", info + 1, "is not positive definite"))
	r
}

# Singular value decomposition x = u diag(d) v' (dsvdc1): d in decreasing
# order, the first nu left and nv right singular vectors.

svd <- function(x, nu = min(n, p), nv = min(n, p))
{
	if(mode(x) != "numeric" && mode(x) != "logical")
		stop("svd: x must be a numeric matrix")
	d <- dim(x)
	if(length(d) != 2) d <- c(length(x), 1)
	n <- d[1]
	p <- d[2]
	if(n < 1 || p < 1) stop("svd: x has no rows or no columns")
	if(nu < 0 || nu > n || nv < 0 || nv > p)
		stop("svd: nu must be in 0..nrow(x) and nv in 0..ncol(x)")
	m <- min(n, p)
	x <- .linalg.double(x)
	dim(x) <- d
	a <- 0
	ucol <- 1
	if(nu > 0) {
		if(nu > m) { a <- 1; ucol <- n } else { a <- 2; ucol <- m }
	}
	b <- 0
	if(nv > 0) b <- 1
	z <- .Fortran("dsvdc1", x, d, 10 * a + b, .linalg.double(rep(0, n)), .linalg.double(rep(0, p)),
		s = .linalg.double(rep(0, min(n + 1, p))), u = .linalg.double(rep(0, n * ucol)),
		v = .linalg.double(rep(0, p * p)), info = 0)
	if(z[["info"]] != 0) stop("svd: the iteration did not converge")
	val <- list(d = z[["s"]][1:m])
	if(nu > 0) {
		u <- z[["u"]][1:(n * nu)]
		dim(u) <- c(n, nu)
		val[["u"]] <- u
	}
	if(nv > 0) {
		v <- z[["v"]][1:(p * nv)]
		dim(v) <- c(p, nv)
		val[["v"]] <- v
	}
	val
}

# Solution of the upper-triangular system r[1:k, 1:k] b = x[1:k, ] by
# back-substitution (dbksl); r and x must have the same number of rows.

backsolve <- function(r, x, k = ncol)
{
	rd <- dim(r)
	if(length(rd) != 2) stop("backsolve: r must be a matrix")
	ncol <- rd[2]
	if(mode(r) != "numeric" && mode(r) != "logical" || mode(x) != "numeric" && mode(x) != "logical")
		stop("backsolve: r and x must be numeric")
	xd <- dim(x)
	if(length(xd) == 2) nb <- xd[2] else { nb <- 1; xd <- c(length(x), 1) }
	if(xd[1] != rd[1]) stop("backsolve: r and x have different numbers of rows")
	if(k < 1 || k > rd[1] || k > rd[2]) stop("backsolve: k must be in 1..min(dim(r))")
	x <- .linalg.double(x)
	z <- .Fortran("dbksl", .linalg.double(r), rd[1], k, b = x, nb, info = 0)
	if(z[["info"]] != 0)
		stop(paste("backsolve: zero diagonal element", z[["info"]], "in r"))
	b <- z[["b"]]
	if(length(dim(x)) == 2) {
		b <- b[rep(1:k, nb) + rep((0:(nb - 1)) * rd[1], rep(k, nb))]
		dim(b) <- c(k, nb)
	}
	else b <- b[1:k]
	b
}

# Cross products t(x) %*% x (dsyrk, then mirrored) and t(x) %*% y (dgemm).

crossprod <- function(x, y)
{
	xd <- dim(x)
	if(length(xd) != 2) xd <- c(length(x), 1)
	if(mode(x) != "numeric" && mode(x) != "logical")
		stop("crossprod: x must be numeric")
	x <- .linalg.double(x)
	if(missing(y)) {
		z <- .Fortran("dcrossp1", x, xd[1], z = .linalg.double(rep(0, xd[2] * xd[2])), xd[2])[["z"]]
		dim(z) <- c(xd[2], xd[2])
		return(z)
	}
	yd <- dim(y)
	if(length(yd) != 2) yd <- c(length(y), 1)
	if(mode(y) != "numeric" && mode(y) != "logical")
		stop("crossprod: y must be numeric")
	if(yd[1] != xd[1]) stop("crossprod: x and y have different numbers of rows")
	z <- .Fortran("dcrossp2", x, xd, .linalg.double(y), yd, z = .linalg.double(rep(0, xd[2] * yd[2])))[["z"]]
	dim(z) <- c(xd[2], yd[2])
	z
}

# Matrix product through dgemm (dmatmult).  A vector operand is a column,
# or a row where only that makes the product conformable; two vectors of
# one length give their inner product as a 1 by 1 matrix.

"%*%" <- function(x, y)
{
	if(mode(x) != "numeric" && mode(x) != "logical" || mode(y) != "numeric" && mode(y) != "logical")
		stop("%*% needs numeric operands")
	xd <- dim(x)
	yd <- dim(y)
	if(length(xd) != 2 && length(yd) != 2) {
		xd <- c(1, length(x))
		yd <- c(length(y), 1)
	}
	else if(length(xd) != 2) {
		if(yd[1] == length(x)) xd <- c(1, length(x)) else xd <- c(length(x), 1)
	}
	else if(length(yd) != 2) {
		if(xd[2] == length(y)) yd <- c(length(y), 1) else yd <- c(1, length(y))
	}
	if(xd[2] != yd[1]) stop("%*%: the matrices are not conformable")
	if(xd[1] * yd[2] == 0 || xd[2] == 0) {
		z <- .linalg.double(rep(0, xd[1] * yd[2]))
		dim(z) <- c(xd[1], yd[2])
		return(z)
	}
	z <- .Fortran("dmatmult", .linalg.double(x), xd, .linalg.double(y), yd,
		z = .linalg.double(rep(0, xd[1] * yd[2])))[["z"]]
	dim(z) <- c(xd[1], yd[2])
	z
}

# Transpose: the data read in the order of the index vector S_transpose
# gives; a vector becomes a one-row matrix.

t <- function(x)
{
	d <- dim(x)
	dn <- dimnames(x)
	if(length(d) != 2) {
		d <- c(length(x), 1)
		if(length(names(x))) dn <- list(names(x), NULL)
	}
	if(d[1] * d[2] == 0) {
		r <- x[0]
		dim(r) <- c(d[2], d[1])
		return(r)
	}
	i <- .C("S_transpose", index = rep(0, d[1] * d[2]), d[1], d[2])[["index"]]
	r <- x[i]
	dim(r) <- c(d[2], d[1])
	if(length(dn)) dimnames(r) <- list(dn[[2]], dn[[1]])
	r
}

# Least-squares fit of y on the columns of x (with a leading column of ones
# when intercept is true) through s_dqrls.  Coefficients of columns left out
# of the rank are NA.

lsfit <- function(x, y, intercept = T, tolerance = 1e-07)
{
	if(mode(x) != "numeric" && mode(x) != "logical" || mode(y) != "numeric" && mode(y) != "logical")
		stop("lsfit: x and y must be numeric")
	d <- dim(x)
	if(length(d) != 2) d <- c(length(x), 1)
	n <- d[1]
	yd <- dim(y)
	if(length(yd) != 2) yd <- c(length(y), 1)
	if(yd[1] != n) stop("lsfit: x and y have different numbers of observations")
	x <- .linalg.double(x)
	if(intercept) {
		x <- c(rep(1, n), x)
		d[2] <- d[2] + 1
	}
	dim(x) <- d
	p <- d[2]
	z <- .Call("s_dqrls", x, .linalg.double(y), .linalg.double(tolerance))
	k <- z[[8]]
	piv <- z[[2]]
	b <- .linalg.double(rep(NA, p * yd[2]))
	if(k > 0) {
		rows <- rep(1:k, yd[2]) + rep((0:(yd[2] - 1)) * p, rep(k, yd[2]))
		b[rep(piv[1:k], yd[2]) + rep((0:(yd[2] - 1)) * p, rep(k, yd[2]))] <- z[[4]][rows]
	}
	r <- z[[5]]
	if(length(dim(y)) == 2) {
		dim(b) <- c(p, yd[2])
		dim(r) <- yd
	}
	list(coef = b, residuals = r, intercept = intercept,
		qr = list(qr = z[[1]], rank = k, qraux = z[[3]], pivot = piv))
}
