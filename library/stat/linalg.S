# Bessel functions of real or complex x and real order nu over the internal
# routine S_internal_amos_bessel; its fourth argument picks the kind by its
# first letter and the third asks for the exponentially scaled values.  The
# bodies are in braces because their call images are not their formals.

besselI <- function(x, nu, expon.scaled = F) { .Internal(besselI(x, nu, expon.scaled, "I"), "S_internal_amos_bessel", T, 0) }
besselJ <- function(x, nu) { .Internal(besselJ(x, nu, F, "J"), "S_internal_amos_bessel", T, 0) }
besselK <- function(x, nu, expon.scaled = F) { .Internal(besselK(x, nu, expon.scaled, "K"), "S_internal_amos_bessel", T, 0) }
besselY <- function(x, nu) { .Internal(besselY(x, nu, F, "Y"), "S_internal_amos_bessel", T, 0) }

# The linear-algebra kernels reached from S.  Each function takes real
# (numeric or logical) or complex matrices; real data go to the double-
# precision routine and complex data to its complex twin (z prefix), with
# the storage mode set accordingly.  A vector stands for a one-column matrix
# unless the function says otherwise.

# "double" or "complex": the storage the kernels take for x; "" for any
# other mode, which the caller reports.
.linalg.storage <- function(x)
{
	m <- mode(x)
	if(m == "complex") return("complex")
	if(m != "numeric" && m != "logical") return("")
	"double"
}

# x with the given storage and no other change of its data.
.linalg.as <- function(x, storage)
{
	storage.mode(x) <- storage
	x
}

# A vector of n zeros (or NAs) with the given storage.
.linalg.zeros <- function(n, storage) .linalg.as(rep(0, n), storage)
.linalg.nas <- function(n, storage) .linalg.as(rep(NA, n), storage)

# x with double-precision storage.
.linalg.double <- function(x) .linalg.as(x, "double")

# QR decomposition and the results derived from it.  qr() factors x by
# Householder reflections with limited pivoting (dqr, zqr): a column whose
# remaining norm falls below tol times its initial norm is moved to the end
# and left out of the rank.  The helpers apply the factor to the columns of
# y through dqrsl1 (zqrsl1), whose job code picks the result: 10000 Q y,
# 1000 Q'y, 100 coefficients, 10 residuals, 1 fitted values.  Coefficients
# come back in the order of the columns of x, NA for the columns left out of
# the rank.

qr <- function(x, tol = 1e-07)
{
	st <- .linalg.storage(x)
	if(st == "") stop("qr: x must be numeric or complex")
	if(any(is.na(x)) || any(is.infinite(x))) stop("qr: x has missing or infinite values")
	d <- dim(x)
	if(length(d) != 2) d <- c(length(x), 1)
	n <- d[1]
	p <- d[2]
	if(n < 1 || p < 1)
		stop("qr: x has no rows or no columns")
	if(mode(tol) != "numeric" || length(tol) < 1)
		stop("qr: tol must be a number")
	x <- .linalg.as(x, st)
	dim(x) <- c(n, p)
	z <- .Fortran(if(st == "complex") "zqr" else "dqr", qr = x, c(n, p), pivot = 1:p,
		qraux = .linalg.zeros(p, st), .linalg.double(tol[1]), .linalg.zeros(2 * p, st), rank = 0)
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
	if(length(d) != 2 || length(qr[["qraux"]]) != d[2])
		stop("qr must be the value of qr()")
	n <- d[1]
	p <- d[2]
	k <- qr[["rank"]]
	st <- mode(a)
	if(st != "complex") st <- "double"
	sy <- .linalg.storage(y)
	if(sy == "") stop("y must be numeric or complex")
	if(sy == "complex" && st != "complex") stop("y is complex but the qr object is not")
	yd <- dim(y)
	if(length(yd) != 2) yd <- c(length(y), 1)
	ny <- yd[2]
	if(yd[1] != n) stop("y and the qr object have different numbers of rows")
	n2 <- 1
	if(job == 100) n2 <- k * ny
	if(job == 10 || job == 1) n2 <- n * ny
	if(n2 < 1) n2 <- 1
	z <- .Fortran(if(st == "complex") "zqrsl1" else "dqrsl1", a, n, qr[["qraux"]], k, .linalg.as(y, st), ny,
		out1 = .linalg.zeros(n * ny, st), out2 = .linalg.zeros(n2, st), job, info = 0)
	if(job == 100) {
		if(z[["info"]] != 0)
			stop("exact singularity in qr.coef")
		b <- .linalg.nas(p * ny, st)
		if(k > 0) {
			piv <- qr[["pivot"]]
			b[rep(piv[1:k], ny) + rep((0:(ny - 1)) * p, rep(k, ny))] <- z[["out2"]]
		}
		if(length(dim(y)) == 2) dim(b) <- c(p, ny)
		return(b)
	}
	if(job == 10 || job == 1) r <- z[["out2"]] else r <- z[["out1"]]
	if(length(dim(y)) == 2) dim(r) <- yd
	r
}

# Cholesky factor R (upper triangular, R'R = x; R^H R for complex x) of a
# symmetric (Hermitian) positive definite x through chol (zchol), which
# checks the symmetry exactly.  With pivot = T the diagonal pivoting factors
# a semidefinite x too; the result then carries the attributes "pivot" (the
# permutation) and "rank".

chol <- function(x, pivot = F)
{
	st <- .linalg.storage(x)
	if(st == "") stop("chol: x must be numeric or complex")
	if(any(is.na(x)) || any(is.infinite(x))) stop("chol: x has missing or infinite values")
	d <- dim(x)
	if(length(d) != 2) {
		if(length(x) != 1) stop("chol: x must be a square matrix")
		d <- c(1, 1)
	}
	n <- d[1]
	if(d[2] != n) stop("chol: x must be a square matrix")
	if(n < 1) stop("chol: x has no rows")
	x <- .linalg.as(x, st)
	dim(x) <- d
	job <- 0
	if(pivot) job <- 1
	z <- .Fortran(if(st == "complex") "zchol" else "chol", r = x, n, .linalg.zeros(n, st), pivot = rep(0, n), job, info = 0)
	info <- z[["info"]]
	if(info < 0) stop(paste("chol: the matrix is not", if(st == "complex") "Hermitian" else "symmetric"))
	r <- z[["r"]]
	if(pivot) {
		attr(r, "pivot") <- z[["pivot"]]
		attr(r, "rank") <- info
	}
	else if(info < n)
		stop(paste("chol: the leading minor of order", info + 1, "is not positive definite"))
	r
}

# Singular value decomposition x = u diag(d) v' (v^H for complex x) through
# dsvdc1 (zsvdcs): d in decreasing order, the first nu left and nv right
# singular vectors.

svd <- function(x, nu = min(n, p), nv = min(n, p))
{
	st <- .linalg.storage(x)
	if(st == "") stop("svd: x must be numeric or complex")
	if(any(is.na(x)) || any(is.infinite(x))) stop("svd: x has missing or infinite values")
	d <- dim(x)
	if(length(d) != 2) d <- c(length(x), 1)
	n <- d[1]
	p <- d[2]
	if(n < 1 || p < 1) stop("svd: x has no rows or no columns")
	if(nu < 0 || nu > n || nv < 0 || nv > p)
		stop("svd: nu must be in 0..nrow(x) and nv in 0..ncol(x)")
	m <- min(n, p)
	x <- .linalg.as(x, st)
	dim(x) <- d
	a <- 0
	ucol <- 1
	if(nu > 0) {
		if(nu > m) { a <- 1; ucol <- n } else { a <- 2; ucol <- m }
	}
	b <- 0
	if(nv > 0) b <- 1
	if(st == "complex")
		z <- .Fortran("zsvdcs", x, n, n, p, s = .linalg.zeros(min(n + 1, p), st), .linalg.zeros(p, st),
			u = .linalg.zeros(n * ucol, st), n, v = .linalg.zeros(p * p, st), p, .linalg.zeros(n, st),
			10 * a + b, info = 0)
	else z <- .Fortran("dsvdc1", x, d, 10 * a + b, .linalg.zeros(n, st), .linalg.zeros(p, st),
			s = .linalg.zeros(min(n + 1, p), st), u = .linalg.zeros(n * ucol, st),
			v = .linalg.zeros(p * p, st), info = 0)
	if(z[["info"]] != 0) stop("svd: the iteration did not converge")
	val <- list(d = .linalg.double(z[["s"]][1:m]))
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
# back-substitution (dbksl, zbksl); r and x must have the same number of rows.

backsolve <- function(r, x, k = ncol)
{
	rd <- dim(r)
	if(length(rd) != 2) stop("backsolve: r must be a matrix")
	ncol <- rd[2]
	st <- .linalg.storage(r)
	if(st == "") stop("backsolve: r must be numeric or complex")
	if(.linalg.storage(x) == "") stop("backsolve: x must be numeric or complex")
	if(.linalg.storage(x) == "complex") st <- "complex"
	xd <- dim(x)
	if(length(xd) == 2) nb <- xd[2] else { nb <- 1; xd <- c(length(x), 1) }
	if(xd[1] != rd[1]) stop("backsolve: r and x have different numbers of rows")
	if(length(k) != 1 || k < 1 || k > rd[1] || k > rd[2])
		stop("backsolve: k must be in 1..min(dim(r))")
	z <- .Fortran(if(st == "complex") "zbksl" else "dbksl", .linalg.as(r, st), rd[1], k, b = .linalg.as(x, st), nb, info = 0)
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

# Cross products t(x) %*% x (dsyrk, then mirrored) and t(x) %*% y (dgemm);
# complex data are not conjugated.

crossprod <- function(x, y)
{
	st <- .linalg.storage(x)
	if(st == "") stop("crossprod: x must be numeric or complex")
	xd <- dim(x)
	if(length(xd) != 2) xd <- c(length(x), 1)
	if(missing(y)) {
		z <- .Fortran(if(st == "complex") "zcrossp1" else "dcrossp1",
			.linalg.as(x, st), xd[1], z = .linalg.zeros(xd[2] * xd[2], st), xd[2])[["z"]]
		dim(z) <- c(xd[2], xd[2])
		return(z)
	}
	if(.linalg.storage(y) == "") stop("crossprod: y must be numeric or complex")
	if(.linalg.storage(y) == "complex") st <- "complex"
	yd <- dim(y)
	if(length(yd) != 2) yd <- c(length(y), 1)
	if(yd[1] != xd[1]) stop("crossprod: x and y have different numbers of rows")
	z <- .Fortran(if(st == "complex") "zcrossp2" else "dcrossp2",
		.linalg.as(x, st), xd, .linalg.as(y, st), yd, z = .linalg.zeros(xd[2] * yd[2], st))[["z"]]
	dim(z) <- c(xd[2], yd[2])
	z
}

# Matrix product through dgemm (dmatmult, zmatmult).  A vector operand is a
# column, or a row where only that makes the product conformable; two
# vectors of one length give their inner product as a 1 by 1 matrix.

"%*%" <- function(x, y)
{
	st <- .linalg.storage(x)
	if(st == "") stop("%*%: x must be numeric or complex")
	if(.linalg.storage(y) == "") stop("%*%: y must be numeric or complex")
	if(.linalg.storage(y) == "complex") st <- "complex"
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
		z <- .linalg.zeros(xd[1] * yd[2], st)
		dim(z) <- c(xd[1], yd[2])
		return(z)
	}
	z <- .Fortran(if(st == "complex") "zmatmult" else "dmatmult", .linalg.as(x, st), xd,
		.linalg.as(y, st), yd, z = .linalg.zeros(xd[1] * yd[2], st))[["z"]]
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
	if(any(is.na(x)) || any(is.na(y))) stop("lsfit: missing values in x or y")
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
	b <- .linalg.nas(p * yd[2], "double")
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
