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
	if(mode(tol) != "numeric" || length(tol) < 1 || anyMissing(tol) || any(abs(tol) == Inf))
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
	# (a value of a class with slots, mode "list" too, is no list to look in)
	if(!is.list(qr)) { frame.attr("name.caller") <- T; stop("qr must be the value of qr()") }
	a <- qr[["qr"]]
	d <- dim(a)
	if(length(d) != 2 || length(qr[["qraux"]]) != d[2])
		{ frame.attr("name.caller") <- T; stop("qr must be the value of qr()") }
	n <- d[1]
	p <- d[2]
	k <- qr[["rank"]]
	st <- mode(a)
	if(st != "complex") st <- "double"
	sy <- .linalg.storage(y)
	if(sy == "") { frame.attr("name.caller") <- T; stop("y must be numeric or complex") }
	if(sy == "complex" && st != "complex") { frame.attr("name.caller") <- T; stop("y is complex but the qr object is not") }
	yd <- dim(y)
	if(length(yd) != 2) yd <- c(length(y), 1)
	ny <- yd[2]
	if(yd[1] != n) { frame.attr("name.caller") <- T; stop("y and the qr object have different numbers of rows") }
	if(ny == 0) {
		# no right-hand sides: an empty result of the matching shape
		r <- .linalg.zeros(0, st)
		if(length(dim(y)) == 2) dim(r) <- if(job == 100) c(p, 0) else yd
		return(r)
	}
	if(k == 0) {
		# no column in the rank: Q is the identity, every coefficient is
		# missing, the fitted values are 0 and the residuals y itself
		if(job == 100) r <- .linalg.nas(p * ny, st)
		else if(job == 1) r <- .linalg.zeros(n * ny, st)
		else r <- as.vector(.linalg.as(y, st))
		if(length(dim(y)) == 2) dim(r) <- if(job == 100) c(p, ny) else yd
		return(r)
	}
	n2 <- 1
	if(job == 100) n2 <- k * ny
	if(job == 10 || job == 1) n2 <- n * ny
	if(n2 < 1) n2 <- 1
	z <- .Fortran(if(st == "complex") "zqrsl1" else "dqrsl1", a, n, qr[["qraux"]], k, .linalg.as(y, st), ny,
		out1 = .linalg.zeros(n * ny, st), out2 = .linalg.zeros(n2, st), job, info = 0)
	if(job == 100) {
		if(z[["info"]] != 0)
			{ frame.attr("name.caller") <- T; stop("exact singularity in qr.coef") }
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
	# the factorisation reads only the real parts of the diagonal, which a
	# Hermitian matrix has real
	if(st == "complex" && any(.linalg.as(-1i * x[(0:(n - 1)) * (n + 1) + 1], "double") != 0))
		stop("chol: the matrix is not Hermitian")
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
# singular vectors.  An x whose largest modulus lies beyond 2^500 or below
# 2^-500 is scaled by a power of 2 (exactly) near 1 first, so that the
# iteration neither overflows nor loses its values in underflow, and d is
# scaled back.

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
	if(mode(nu) != "numeric" || mode(nv) != "numeric" || length(nu) != 1 || length(nv) != 1 ||
		is.na(nu) || is.na(nv) || nu != floor(nu) || nv != floor(nv) || nu < 0 || nu > n || nv < 0 || nv > p)
		stop("svd: nu must be in 0..nrow(x) and nv in 0..ncol(x)")
	m <- min(n, p)
	x <- .linalg.as(x, st)
	dim(x) <- d
	scale <- max(abs(x))
	if(scale > 0 && (scale < 2^-500 || scale > 2^500)) {
		scale <- 2^floor(log2(scale))
		x <- x / scale
	}
	else scale <- 1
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
	val <- list(d = .linalg.double(z[["s"]][1:m]) * scale)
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
# back-substitution (dbksl, zbksl); x has at least k rows (those beyond k
# are not read).  The rows of the solution stand for the columns of r.
# NA, NaN and infinite values are passed on to the arithmetic (a NaN on
# the diagonal is divided by), as in the products below.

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
	if(mode(k) != "numeric" || length(k) != 1 || is.na(k) || k != floor(k) || k < 1 || k > rd[1] || k > rd[2])
		stop("backsolve: k must be in 1..min(dim(r))")
	if(xd[1] < k) stop("backsolve: x has fewer rows than k")
	bx <- as.vector(.linalg.as(x, st))
	if(xd[1] != rd[1]) {
		# the first k rows of x in an array with the rows of r
		bb <- .linalg.zeros(rd[1] * nb, st)
		bb[rep(1:k, nb) + rep((0:(nb - 1)) * rd[1], rep(k, nb))] <- bx[rep(1:k, nb) + rep((0:(nb - 1)) * xd[1], rep(k, nb))]
		bx <- bb
	}
	z <- .Fortran(if(st == "complex") "zbksl" else "dbksl", .linalg.as(r, st), rd[1], k, b = bx, nb, info = 0,
		NAOK = T, specialsok = T)
	if(z[["info"]] != 0)
		stop(paste("backsolve: zero diagonal element", z[["info"]], "in r"))
	b <- z[["b"]][rep(1:k, nb) + rep((0:(nb - 1)) * rd[1], rep(k, nb))]
	rn <- dimnames(r)
	if(length(rn) == 2 && length(rn[[2]])) rn <- rn[[2]][1:k] else rn <- NULL
	if(length(dim(x)) == 2) {
		dim(b) <- c(k, nb)
		xn <- dimnames(x)
		cn <- NULL
		if(length(xn) == 2) cn <- xn[[2]]
		if(length(rn) || length(cn)) dimnames(b) <- list(rn, cn)
	}
	else if(length(rn)) names(b) <- rn
	b
}

# Cross products t(x) %*% x (dsyrk, then mirrored) and t(x) %*% y (dgemm);
# complex data are not conjugated.  The rows and columns of a cross product
# take the column labels of x and y.  Here and in %*% NA, NaN and infinite
# values go through the arithmetic of the products, as they do in "*".

# z with the labels of dimension i of the matrix x on its rows and those of
# dimension j of the matrix y on its columns (a vector operand gives none).
.linalg.label <- function(z, x, i, y, j)
{
	rn <- NULL
	cn <- NULL
	if(length(dim(x)) == 2 && length(dimnames(x)) == 2) rn <- dimnames(x)[[i]]
	if(length(dim(y)) == 2 && length(dimnames(y)) == 2) cn <- dimnames(y)[[j]]
	if(length(rn) || length(cn)) dimnames(z) <- list(rn, cn)
	z
}

crossprod <- function(x, y)
{
	st <- .linalg.storage(x)
	if(st == "") stop("crossprod: x must be numeric or complex")
	xd <- dim(x)
	if(length(xd) != 2) xd <- c(length(x), 1)
	if(missing(y)) {
		if(xd[1] == 0 || xd[2] == 0) {
			# no rows: every inner product is an empty sum
			z <- .linalg.zeros(xd[2] * xd[2], st)
			dim(z) <- c(xd[2], xd[2])
		}
		else {
			z <- .Fortran(if(st == "complex") "zcrossp1" else "dcrossp1",
				.linalg.as(x, st), xd[1], z = .linalg.zeros(xd[2] * xd[2], st), xd[2],
				NAOK = T, specialsok = T)[["z"]]
			dim(z) <- c(xd[2], xd[2])
		}
		if(length(dimnames(x))) z <- .linalg.label(z, x, 2, x, 2)
		return(z)
	}
	if(.linalg.storage(y) == "") stop("crossprod: y must be numeric or complex")
	if(.linalg.storage(y) == "complex") st <- "complex"
	yd <- dim(y)
	if(length(yd) != 2) yd <- c(length(y), 1)
	if(yd[1] != xd[1]) stop("crossprod: x and y have different numbers of rows")
	if(xd[1] == 0 || xd[2] == 0 || yd[2] == 0) {
		z <- .linalg.zeros(xd[2] * yd[2], st)
		dim(z) <- c(xd[2], yd[2])
	}
	else {
		z <- .Fortran(if(st == "complex") "zcrossp2" else "dcrossp2",
			.linalg.as(x, st), xd, .linalg.as(y, st), yd, z = .linalg.zeros(xd[2] * yd[2], st),
			NAOK = T, specialsok = T)[["z"]]
		dim(z) <- c(xd[2], yd[2])
	}
	if(length(dimnames(x)) || length(dimnames(y))) z <- .linalg.label(z, x, 2, y, 2)
	z
}

# Matrix product through dgemm (dmatmult, zmatmult).  A vector operand is a
# column, or a row where only that makes the product conformable; two
# vectors of one length give their inner product as a 1 by 1 matrix.  The
# product's rows take the row labels of x, its columns the column labels
# of y.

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
	}
	else {
		z <- .Fortran(if(st == "complex") "zmatmult" else "dmatmult", .linalg.as(x, st), xd,
			.linalg.as(y, st), yd, z = .linalg.zeros(xd[1] * yd[2], st), NAOK = T, specialsok = T)[["z"]]
		dim(z) <- c(xd[1], yd[2])
	}
	if(length(dimnames(x)) || length(dimnames(y))) z <- .linalg.label(z, x, 1, y, 2)
	z
}

# Transpose: the data read in the order of the index vector S_transpose
# gives; a vector becomes a one-row matrix.

t <- function(x)
{
	# (a data frame: the matrix of its variables)
	if(is.list(x) && inherits(x, "data.frame")) x <- as.matrix(x)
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
	if((mode(x) != "numeric" && mode(x) != "logical") || (mode(y) != "numeric" && mode(y) != "logical"))
		stop("lsfit: x and y must be numeric")
	d <- dim(x)
	if(length(d) != 2) d <- c(length(x), 1)
	n <- d[1]
	yd <- dim(y)
	if(length(yd) != 2) yd <- c(length(y), 1)
	if(yd[1] != n) stop("lsfit: x and y have different numbers of observations")
	if(any(is.na(x)) || any(is.na(y))) stop("lsfit: missing values in x or y")
	if(length(intercept) != 1 || !(is.logical(intercept) || is.numeric(intercept)) || is.na(intercept))
		stop("lsfit: intercept must be TRUE or FALSE")
	if(length(tolerance) != 1 || !is.numeric(tolerance) || is.na(tolerance) || tolerance < 0 || tolerance == Inf)
		stop("lsfit: tolerance must be one non-negative number")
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

# ---------------------------------------------------------------------------
# Eigen analysis, solvers and inverses, determinants, norms, condition
# estimates and the Schur form: the EISPACK drivers (rs, rg, ch, cg) and
# the matrix library over LAPACK.  Real data go to the d-prefixed routine,
# complex data to its z twin; the EISPACK drivers take a complex matrix as
# its real and imaginary parts.  Integer arguments are passed as S integers
# (the routines' INTEGERs); LAPACK's codes come back in info and are turned
# into messages here.

# The message for an x that the functions below refuse ("" when x is a
# square numeric or complex matrix, or a single number, with at least one
# row and no missing or infinite values); what names the function.
.lapack.check <- function(x, what)
{
	if(.linalg.storage(x) == "") return(paste(what, "x must be numeric or complex"))
	if(any(is.na(x)) || any(is.infinite(x))) return(paste(what, "x has missing or infinite values"))
	d <- dim(x)
	if(length(d) != 2) d <- c(length(x), if(length(x) == 1) 1 else 0)
	if(d[1] != d[2]) return(paste(what, "x must be a square matrix"))
	if(d[1] < 1) return(paste(what, "x has no rows"))
	""
}

# x as a square matrix of storage "double" or "complex" (x passed the check).
.lapack.square <- function(x)
{
	n <- as.integer(if(length(dim(x)) == 2) dim(x)[1] else 1)
	x <- .linalg.as(x, .linalg.storage(x))
	dim(x) <- c(n, n)
	x
}

# Real and imaginary parts (the coercion to double keeps the real part).
.lapack.re <- function(z) .linalg.as(z, "double")
.lapack.im <- function(z) .linalg.as(-1i * z, "double")

# T when the square x is symmetric (Hermitian when complex) to within 100
# units of rounding of its largest element (exactly when exact is T): the
# first slot of dlachk (zlachk) in test mode.  The Hermitian test lets a 1
# by 1 matrix pass unchecked, so its imaginary part is looked at here.
.lapack.symmetric <- function(x, exact = F)
{
	n <- dim(x)[1]
	cplx <- mode(x) == "complex"
	tol <- if(exact) 0 else 100 * 2^-52 * max(abs(x))
	if(cplx && n == 1) return(abs(.lapack.im(x)) <= tol)
	z <- .Fortran(if(cplx) "zlachk" else "dlachk", c(n, n), x, .linalg.double(tol),
		res = .linalg.double(c(1, 0, 0, 0, 0, 0, 0, 0)))
	z[["res"]][1] == 1
}

# Index of the elements of the columns cols of an n-row matrix, in order.
.lapack.columns <- function(n, cols) rep((cols - 1) * n, rep(n, length(cols))) + rep(1:n, length(cols))

# The columns of the n by n matrix v scaled to unit Euclidean length.
.lapack.unit <- function(v, n)
{
	if(mode(v) == "complex") s <- .lapack.re(v)^2 + .lapack.im(v)^2 else s <- v^2
	for(j in 1:n) {
		i <- ((j - 1) * n + 1):(j * n)
		v[i] <- v[i] / sqrt(sum(s[i]))
	}
	v
}

# Eigenvalues and, unless only.values, eigenvectors of a square matrix:
# rs (symmetric), rg (general), ch (Hermitian) or cg (complex general).
# symmetric says which kind to take; by default the matrix is tested.  The
# values come in decreasing order (by modulus when x is not symmetric), the
# vectors in the columns of a matrix, each of unit length.  The values and
# vectors of a real general matrix are complex when it has a complex pair.

eigen <- function(x, symmetric, only.values = F)
{
	msg <- .lapack.check(x, "eigen:")
	if(msg != "") stop(msg)
	x <- .lapack.square(x)
	n <- dim(x)[1]
	cplx <- mode(x) == "complex"
	if(missing(symmetric)) symmetric <- .lapack.symmetric(x)
	if(length(symmetric) != 1 || !(is.logical(symmetric) || is.numeric(symmetric)) || is.na(symmetric))
		stop("symmetric must be TRUE or FALSE")
	if(length(only.values) != 1 || !is.logical(only.values) || is.na(only.values))
		stop("only.values must be TRUE or FALSE")
	# scaled by a power of 2 (exactly) so that the iterations neither
	# overflow nor underflow; the values are scaled back at the end
	scale <- max(abs(x))
	if(scale > 0) {
		scale <- 2^max(-1000, min(1000, floor(log2(scale))))
		x <- x / scale
	}
	else scale <- 1
	matz <- as.integer(!only.values)
	nz <- if(only.values) 1 else n * n
	ierr <- as.integer(0)
	if(symmetric) {
		if(cplx) {
			z <- .Fortran("ch", n, n, .lapack.re(x), .lapack.im(x), w = double(n), matz, zr = double(nz),
				zi = double(nz), double(n), double(n), double(2 * n), ierr = ierr)
			if(!only.values) v <- z[["zr"]] + 1i * z[["zi"]]
		}
		else {
			z <- .Fortran("rs", n, n, x, w = double(n), matz, z = double(nz), double(n), double(n), ierr = ierr)
			if(!only.values) v <- z[["z"]]
		}
		values <- z[["w"]]
	}
	else {
		if(cplx) {
			z <- .Fortran("cg", n, n, .lapack.re(x), .lapack.im(x), wr = double(n), wi = double(n), matz,
				zr = double(nz), zi = double(nz), double(n), double(n), double(n), ierr = ierr)
			values <- z[["wr"]] + 1i * z[["wi"]]
			if(!only.values) v <- z[["zr"]] + 1i * z[["zi"]]
		}
		else {
			z <- .Fortran("rg", n, n, x, wr = double(n), wi = double(n), matz, z = double(nz), integer(n),
				double(n), ierr = ierr)
			wi <- z[["wi"]]
			values <- z[["wr"]]
			if(!only.values) v <- z[["z"]]
			if(any(wi != 0)) {
				values <- values + 1i * wi
				if(!only.values) {
					# a pair's vector: real part in column j, imaginary part in column j+1
					v <- v + 0i
					for(j in (1:n)[wi > 0]) {
						re <- .lapack.re(v[.lapack.columns(n, j)])
						im <- .lapack.re(v[.lapack.columns(n, j + 1)])
						v[.lapack.columns(n, j)] <- re + 1i * im
						v[.lapack.columns(n, j + 1)] <- re - 1i * im
					}
				}
			}
		}
	}
	if(z[["ierr"]] != 0)
		stop(paste("eigen: the iteration did not converge for eigenvalue", z[["ierr"]]))
	if(symmetric) o <- n:1
	else {
		if(mode(values) == "complex") s <- .lapack.re(values)^2 + .lapack.im(values)^2 else s <- values^2
		o <- order(-s)
	}
	values <- values[o] * scale
	if(only.values) return(list(values = values))
	v <- v[.lapack.columns(n, o)]
	if(!symmetric) v <- .lapack.unit(v, n)
	dim(v) <- c(n, n)
	list(values = values, vectors = v)
}

# The message for a nonzero info of the matrix library's solvers ("" for 0).
.lapack.info <- function(info, rcond, what)
{
	if(info == 0) return("")
	if(info == -9) return(paste(what, "the matrix is singular to working precision (reciprocal condition estimate",
		rcond, "not above tol)"))
	if(info == 999) return(paste(what, "the matrix has fewer rows than columns"))
	if(info > 0) return(paste(what, "the matrix is exactly singular (zero pivot", info, "in its factor)"))
	paste(what, "argument", -info, "of the LAPACK routine is invalid")
}

# Solution x of a %*% x = b, or the inverse of a when b is missing.  A
# square a is classified first (dlachk, zlachk): a triangular a is used as
# it is (dsoltr, zsoltr), a symmetric (Hermitian) one is factored by Bunch
# and Kaufman's method (dsolsy, zsolhe) and any other by LU with partial
# pivoting (dsollu, zsollu).  The reciprocal condition estimate in the
# 1-norm must exceed tol (a negative tol skips the estimate; a zero on the
# diagonal of a triangular a is refused in any case).  Any other a is
# factored by QR with column pivoting (dsolqr, zsolqr): the least-squares
# solution when a has more rows than columns, the basic solution when it
# has fewer, and for a missing b the pseudo-inverse, which needs at least
# as many rows as columns.

solve <- function(a, b, tol = 2^-52)
{
	adn <- dimnames(a)
	st <- .linalg.storage(a)
	if(st == "") stop("solve: a must be numeric or complex")
	if(any(is.na(a)) || any(is.infinite(a))) stop("solve: a has missing or infinite values")
	invert <- missing(b)
	if(!invert) {
		sb <- .linalg.storage(b)
		if(sb == "") stop("solve: b must be numeric or complex")
		if(any(is.na(b)) || any(is.infinite(b))) stop("solve: b has missing or infinite values")
		if(sb == "complex") st <- "complex"
	}
	if(mode(tol) != "numeric" || length(tol) != 1 || is.na(tol)) stop("solve: tol must be a number")
	d <- dim(a)
	if(length(d) != 2) {
		if(length(a) != 1) stop("solve: a must be a matrix")
		d <- c(1, 1)
	}
	m <- as.integer(d[1])
	n <- as.integer(d[2])
	nrhs <- n
	if(!invert) {
		bd <- dim(b)
		if(length(bd) != 2) bd <- c(length(b), 1)
		if(bd[1] != m) stop("solve: a and b have different numbers of rows")
		nrhs <- as.integer(bd[2])
	}
	if(m == 0 && n == 0) {
		# the empty system: its inverse and its solutions are empty
		r <- .linalg.zeros(0, st)
		if(invert || length(dim(b)) == 2) dim(r) <- c(0, nrhs)
		return(.solve.names(r, adn, b, invert))
	}
	if(m < 1 || n < 1) stop("solve: a has no rows or no columns")
	if(nrhs < 1) {
		# no right-hand sides: no solutions
		r <- .linalg.zeros(0, st)
		dim(r) <- c(n, 0)
		return(.solve.names(r, adn, b, invert))
	}
	a <- .linalg.as(a, st)
	dim(a) <- c(m, n)
	if(!invert) b <- .linalg.as(b, st)
	cplx <- st == "complex"
	mode <- as.integer(if(invert) 0 else 2)
	if(m == n) {
		lwork <- as.integer(64 * n)
		if(invert) b <- .linalg.zeros(1, st)
		# exact tests for symmetric, lower and upper triangular
		kind <- .Fortran(if(cplx) "zlachk" else "dlachk", c(n, n), a, double(1),
			res = .linalg.double(c(1, 0, 1, 1, 0, 0, 0, 0)))[["res"]]
		if(kind[3] == 1 || kind[4] == 1) {
			if(any(a[(0:(n - 1)) * (n + 1) + 1] == 0))
				stop("solve: the matrix is exactly singular (a zero on the diagonal of a triangular matrix)")
			z <- .Fortran(if(cplx) "zsoltr" else "dsoltr", "L", if(kind[4] == 1) "U" else "L", "N", "N",
				rcond = .linalg.double(tol), n, a = a, n, n, nrhs, b = b, n, .linalg.as(1, st),
				.linalg.zeros(3 * n, st), if(cplx) double(n) else integer(n), info = mode)
		}
		else if(kind[1] == 1 && !(cplx && n == 1)) {
			if(cplx) z <- .Fortran("zsolhe", "L", rcond = .linalg.double(tol), double(1), n, a = a, n, nrhs, b = b,
					n, integer(n), .linalg.zeros(lwork, st), lwork, info = mode)
			else z <- .Fortran("dsolsy", "L", rcond = .linalg.double(tol), double(1), n, a = a, n, nrhs, b = b, n,
					integer(n), .linalg.zeros(lwork, st), lwork, integer(n), info = mode)
		}
		else z <- .Fortran(if(cplx) "zsollu" else "dsollu", "N", rcond = .linalg.double(tol), double(1), n, a = a, n,
			nrhs, b = b, n, integer(n), .linalg.zeros(lwork, st), lwork,
			if(cplx) double(2 * n) else integer(n), info = mode)
		msg <- .lapack.info(z[["info"]], z[["rcond"]], "solve:")
		if(msg != "") stop(msg)
		if(invert) r <- as.vector(z[["a"]]) else r <- as.vector(z[["b"]])
		if(invert || length(dim(b)) == 2) dim(r) <- c(n, nrhs)
		return(.solve.names(r, adn, b, invert))
	}
	ldb <- as.integer(max(m, n))
	k <- as.integer(min(m, n))
	bb <- .linalg.zeros(ldb * nrhs, st)
	if(!invert) bb[rep(1:m, nrhs) + rep((0:(nrhs - 1)) * ldb, rep(m, nrhs))] <- b
	lwork <- as.integer(64 * max(n, nrhs) + 3 * n)
	z <- .Fortran(if(cplx) "zsolqr" else "dsolqr", "N", rcond = .linalg.double(tol), m, n, k, a = a, m,
		nrhs, b = bb, ldb, integer(n), .linalg.zeros(k, st), .linalg.zeros(lwork, st), lwork,
		if(cplx) double(2 * n) else integer(n), info = mode)
	msg <- .lapack.info(z[["info"]], z[["rcond"]], "solve:")
	if(msg != "") stop(msg)
	if(invert) {
		# a holds the (conjugate) transpose of the pseudo-inverse
		r <- as.vector(z[["a"]])
		dim(r) <- c(m, n)
		r <- t(r)
		if(cplx) r <- .lapack.re(r) - 1i * .lapack.im(r)
		return(.solve.names(r, adn, b, invert))
	}
	r <- as.vector(z[["b"]])[rep(1:n, nrhs) + rep((0:(nrhs - 1)) * ldb, rep(n, nrhs))]
	if(length(dim(b)) == 2) dim(r) <- c(n, nrhs)
	.solve.names(r, adn, b, invert)
}

# The labels of a result of solve: the rows of the solution (and of the
# inverse) stand for the columns of a, the columns of the inverse for the
# rows of a and the columns of the solution for those of b.
.solve.names <- function(r, adn, b, invert)
{
	rn <- NULL
	if(length(adn) == 2) rn <- adn[[2]]
	if(invert) {
		if(length(adn) == 2) dimnames(r) <- list(rn, adn[[1]])
		return(r)
	}
	if(length(dim(b)) == 2) {
		bdn <- dimnames(b)
		cn <- NULL
		if(length(bdn) == 2) cn <- bdn[[2]]
		if(length(rn) || length(cn)) dimnames(r) <- list(rn, cn)
	}
	else if(length(rn)) names(r) <- rn
	r
}

# Modulus (or its logarithm) and sign of the determinant of a square
# matrix.  An exactly symmetric (Hermitian) matrix goes through its
# Bunch-Kaufman factorisation (ddetsy, zdethe), any other through its LU
# factorisation (dsollu, zsollu) with the sign of the row permutation from
# lupgen and S_detperm.  The sign of a singular matrix is 0; the sign of a
# complex determinant is the complex number of modulus 1 in its direction.
# A modulus whose running product overflows or underflows on the way is
# taken from the sum of the logarithms instead.
.lapack.det <- function(x, logarithm, what)
{
	x <- .lapack.square(x)
	n <- dim(x)[1]
	cplx <- mode(x) == "complex"
	st <- mode(x)
	if(!cplx) st <- "double"
	if(.lapack.symmetric(x, T)) {
		lwork <- as.integer(64 * n)
		z <- .Fortran(if(cplx) "zdethe" else "ddetsy", "L", n, a = x, n, ipiv = integer(n), .linalg.zeros(lwork, st),
			lwork, det = double(1), sign = double(1), info = as.integer(if(logarithm) -2 else 2))
		if(z[["info"]] < 0) stop(.lapack.info(z[["info"]], 0, what))
		if(z[["info"]] > 0 || z[["sign"]] == 0) return(list(modulus = if(logarithm) -Inf else 0, sign = 0))
		m <- z[["det"]]
		if(!logarithm && (m == 0 || m == Inf))
			m <- exp(.Fortran(if(cplx) "zdethe" else "ddetsy", "L", n, z[["a"]], n, z[["ipiv"]],
				.linalg.zeros(lwork, st), lwork, det = double(1), double(1), info = as.integer(-1))[["det"]])
		return(list(modulus = m, sign = z[["sign"]]))
	}
	z <- .Fortran(if(cplx) "zsollu" else "dsollu", "N", rcond = .linalg.double(-1), double(1), n, a = x, n, as.integer(0),
		.linalg.zeros(1, st), n, ipiv = integer(n), .linalg.zeros(1, st), as.integer(1),
		if(cplx) double(2 * n) else integer(n), info = as.integer(2))
	if(z[["info"]] < 0) stop(.lapack.info(z[["info"]], 0, what))
	if(z[["info"]] > 0) return(list(modulus = if(logarithm) -Inf else 0, sign = 0))
	perm <- .Fortran("lupgen", n, z[["ipiv"]], n, perm = integer(n))[["perm"]]
	s <- .C("S_detperm", n = n, perm)[["n"]]
	u <- z[["a"]][(0:(n - 1)) * (n + 1) + 1]
	if(cplx) {
		r <- sqrt(.lapack.re(u)^2 + .lapack.im(u)^2)
		# moduli whose squares overflow or underflow
		bad <- r == 0 | r == Inf
		if(any(bad)) r[bad] <- abs(u[bad])
		s <- s * prod(u / r)
	}
	else {
		r <- abs(u)
		s <- s * prod(sign(u))
	}
	if(logarithm) return(list(modulus = sum(log(r)), sign = s))
	m <- prod(r)
	if(m == 0 || m == Inf) m <- .lapack.prod(r)
	list(modulus = m, sign = s)
}

# The product of the positive finite r with no overflow or underflow on the
# way: the factors split exactly into mantissas and powers of 2, the
# mantissas multiplied a block at a time and renormalised.
.lapack.prod <- function(r)
{
	e <- floor(log2(r))
	m <- r / 2^e
	p <- 1
	ex <- sum(e)
	n <- length(m)
	for(i in seq(1, n, by = 256)) {
		p <- p * prod(m[i:min(n, i + 255)])
		f <- floor(log2(p))
		p <- p / 2^f
		ex <- ex + f
	}
	if(ex > 1100) return(Inf)
	if(ex < -1100) return(0)
	p * 2^ex
}

determinant <- function(x, logarithm = T)
{
	if(!.one.flag(logarithm)) stop("logarithm must be TRUE or FALSE")
	if(.lapack.empty(x)) z <- list(modulus = if(logarithm) 0 else 1, sign = 1)
	else {
		msg <- .lapack.check(x, "determinant:")
		if(msg != "") stop(msg)
		z <- .lapack.det(x, logarithm, "determinant:")
	}
	m <- z[["modulus"]]
	attr(m, "logarithm") <- logarithm
	list(modulus = m, sign = z[["sign"]])
}

# T for a numeric or complex matrix of 0 rows and 0 columns, whose
# determinant is the empty product 1.
.lapack.empty <- function(x) .linalg.storage(x) != "" && length(dim(x)) == 2 && all(dim(x) == 0)

det <- function(x)
{
	if(.lapack.empty(x)) return(1)
	msg <- .lapack.check(x, "det:")
	if(msg != "") stop(msg)
	z <- .lapack.det(x, F, "det:")
	z[["sign"]] * z[["modulus"]]
}

# A norm of a matrix (a vector counts as one column): type "O" or "1" the
# largest column sum of moduli, "I" the largest row sum, "F" or "E" the
# Frobenius norm, "M" the largest modulus, "2" the largest singular value.
# With uplo ("U" or "L") only that triangle of x is read: x stands for the
# symmetric (Hermitian) matrix it defines, or with triangular = T for the
# triangular matrix, with a unit diagonal implied when unit = T.

norm <- function(x, type = "O", uplo, triangular = F, unit = F)
{
	st <- .linalg.storage(x)
	if(st == "") stop("norm: x must be numeric or complex")
	if(any(is.na(x))) stop("norm: x has missing values")
	if(mode(type) != "character" || length(type) != 1) stop("norm: type must be a character string")
	type <- casefold(type, upper = T)
	if(!any(type == c("O", "1", "I", "F", "E", "M", "2")))
		stop(paste("norm: type \"", type, "\" is not one of \"O\", \"1\", \"I\", \"F\", \"E\", \"M\" or \"2\"", sep = ""))
	d <- dim(x)
	if(length(d) != 2) d <- c(length(x), 1)
	m <- as.integer(d[1])
	n <- as.integer(d[2])
	x <- .linalg.as(x, st)
	dim(x) <- c(m, n)
	cplx <- st == "complex"
	if(missing(uplo)) {
		if(triangular) stop("norm: a triangular matrix needs uplo")
		if(m * n == 0) return(0)
		if(type == "2") return(svd(x, nu = 0, nv = 0)[["d"]][1])
		return(.Fortran(if(cplx) "znrmge" else "dnrmge", type, m, n, x, m, double(m), value = double(1))[["value"]])
	}
	if(mode(uplo) != "character" || length(uplo) != 1 || (uplo != "U" && uplo != "L"))
		stop("norm: uplo must be \"U\" or \"L\"")
	if(type == "2") stop("norm: type \"2\" is for a general matrix only")
	if(triangular) {
		if(m * n == 0) return(0)
		return(.Fortran(if(cplx) "znrmtr" else "dnrmtr", type, uplo, if(unit) "U" else "N", m, n, x, m,
			double(max(m, n)), value = double(1))[["value"]])
	}
	if(m != n) stop("norm: a symmetric matrix must be square")
	if(n == 0) return(0)
	.Fortran(if(cplx) "znrmhe" else "dnrmsy", type, uplo, n, x, n, double(n), value = double(1))[["value"]]
}

# Reciprocal condition estimate of x in the 1-norm (norm "O" or "1") or the
# infinity-norm ("I").  Without uplo, of the triangular factor of the QR
# decomposition of x with column pivoting (dconqr, zconqr; any shape).
# With uplo, of the symmetric (Hermitian) matrix that triangle of the
# square x defines, through its Bunch-Kaufman factorisation (dconsy,
# zconhe); both norms are then the same, and a singular x gives 0.

rcond <- function(x, norm = "O", uplo)
{
	st <- .linalg.storage(x)
	if(st == "") stop("rcond: x must be numeric or complex")
	if(any(is.na(x)) || any(is.infinite(x))) stop("rcond: x has missing or infinite values")
	if(mode(norm) != "character" || length(norm) != 1) stop("rcond: norm must be a character string")
	norm <- casefold(norm, upper = T)
	if(norm != "O" && norm != "1" && norm != "I") stop("rcond: norm must be \"O\", \"1\" or \"I\"")
	d <- dim(x)
	if(length(d) != 2) d <- c(length(x), 1)
	m <- as.integer(d[1])
	n <- as.integer(d[2])
	if(m < 1 || n < 1) stop("rcond: x has no rows or no columns")
	x <- .linalg.as(x, st)
	dim(x) <- c(m, n)
	cplx <- st == "complex"
	if(missing(uplo)) {
		if(cplx) z <- .Fortran("zconqr", m, n, x, m, integer(n), .linalg.zeros(n + min(m, n), st), double(2 * n),
				rcond = double(2))
		else z <- .Fortran("dconqr", m, n, x, m, integer(n), double(3 * n + min(m, n)), rcond = double(2))
		r <- z[["rcond"]]
		if(r[1] < 0 || r[2] < 0) stop(paste("rcond: argument", -min(r), "of the LAPACK routine is invalid"))
		return(if(norm == "I") r[2] else r[1])
	}
	if(mode(uplo) != "character" || length(uplo) != 1 || (uplo != "U" && uplo != "L"))
		stop("rcond: uplo must be \"U\" or \"L\"")
	if(m != n) stop("rcond: a symmetric matrix must be square")
	lwork <- as.integer(64 * n)
	if(cplx) z <- .Fortran("zconhe", uplo, double(1), n, x, n, integer(n), .linalg.zeros(lwork, st), lwork,
		rcond = .linalg.double(1))
	else z <- .Fortran("dconsy", uplo, double(1), n, x, n, integer(n), double(lwork), lwork, integer(n),
		rcond = .linalg.double(1))
	r <- z[["rcond"]]
	if(r < 0) stop(paste("rcond: argument", -r, "of the LAPACK routine is invalid"))
	r
}

# Schur decomposition x = v %*% t %*% t(v) (conjugate transpose for complex
# x) through dgeesd (zgeesd): t is quasi upper triangular (upper triangular
# for complex x), v orthogonal (unitary).  With a threshold the eigenvalues
# of modulus at least threshold are moved to the leading block, and ndim
# says how many there are.  values are the eigenvalues in the order of the
# diagonal of t, complex when there is a complex pair.

schur <- function(x, vectors = T, threshold)
{
	msg <- .lapack.check(x, "schur:")
	if(msg != "") stop(msg)
	x <- .lapack.square(x)
	n <- dim(x)[1]
	cplx <- mode(x) == "complex"
	thresh <- double(1)
	if(!missing(threshold)) {
		if(mode(threshold) != "numeric" || length(threshold) != 1 || is.na(threshold) || threshold <= 0)
			stop("schur: threshold must be a positive number")
		thresh <- .linalg.double(threshold)
	}
	jobvs <- if(vectors) "V" else "N"
	nv <- if(vectors) n * n else 1
	if(cplx) {
		lwork <- as.integer(64 * n)
		z <- .Fortran("zgeesd", jobvs, thresh, "N", n, t = x, n, sdim = integer(1), w = .linalg.zeros(n, "complex"),
			vs = .linalg.zeros(nv, "complex"), n, double(1), double(1), .linalg.zeros(lwork, "complex"), lwork, double(n),
			integer(n), info = integer(1))
		values <- z[["w"]]
	}
	else {
		lwork <- as.integer(max(64 * n, 3 * n))
		z <- .Fortran("dgeesd", jobvs, thresh, "N", n, t = x, n, sdim = integer(1), wr = double(n), wi = double(n),
			vs = double(nv), n, double(1), double(1), double(lwork), lwork, integer(1), as.integer(1), integer(n), info = integer(1))
		values <- z[["wr"]]
		if(any(z[["wi"]] != 0)) values <- values + 1i * z[["wi"]]
	}
	info <- z[["info"]]
	if(info > 0 && info <= n) stop("schur: the QR iteration did not converge")
	if(info > n) stop("schur: the eigenvalues could not be reordered (they are too close together)")
	if(info < 0) stop(paste("schur: argument", -info, "of the LAPACK routine is invalid"))
	r <- list(schur = z[["t"]], values = values)
	if(vectors) {
		v <- z[["vs"]]
		dim(v) <- c(n, n)
		r[["vectors"]] <- v
	}
	if(!missing(threshold)) r[["ndim"]] <- z[["sdim"]]
	r
}

# LU factorisation of a square matrix with partial pivoting (dsollu,
# zsollu, factoring only): x[pivot, ] = l %*% u with l unit lower and u
# upper triangular; pivot is the row permutation made by lupgen from
# LAPACK's interchanges.  A singular x is factored too (u then has a zero
# on its diagonal).

lu <- function(x)
{
	msg <- .lapack.check(x, "lu:")
	if(msg != "") stop(msg)
	x <- .lapack.square(x)
	n <- dim(x)[1]
	cplx <- mode(x) == "complex"
	st <- if(cplx) "complex" else "double"
	z <- .Fortran(if(cplx) "zsollu" else "dsollu", "N", rcond = .linalg.double(-1), double(1), n, a = x, n,
		as.integer(0), .linalg.zeros(1, st), n, ipiv = integer(n), .linalg.zeros(1, st), as.integer(1),
		if(cplx) double(2 * n) else integer(n), info = as.integer(2))
	if(z[["info"]] < 0) stop(.lapack.info(z[["info"]], 0, "lu:"))
	f <- z[["a"]]
	i <- rep(1:n, n)
	j <- rep(1:n, rep(n, n))
	# l and u are fresh copies (f + 0) before their elements are replaced
	l <- f + 0
	l[i < j] <- 0
	l[i == j] <- 1
	u <- f + 0
	u[i > j] <- 0
	perm <- .Fortran("lupgen", n, z[["ipiv"]], n, perm = integer(n))[["perm"]]
	list(l = l, u = u, pivot = perm)
}

# Bunch-Kaufman factorisation of a symmetric (Hermitian) matrix, of which
# the triangle uplo is read: x[pivot, pivot] = t %*% d %*% t(t) (conjugate
# transpose for complex x) with t unit triangular (lower for uplo "L") and
# d block diagonal with blocks of order 1 and 2.  The factor of dsytrf
# (zhetrf, through ddetsy, zdethe) is taken apart by lupsym, dlutsy
# (zluthe) and dlubsy (zlubhe).

bunch.kaufman <- function(x, uplo = "U")
{
	msg <- .lapack.check(x, "bunch.kaufman:")
	if(msg != "") stop(msg)
	if(mode(uplo) != "character" || length(uplo) != 1 || (uplo != "U" && uplo != "L"))
		stop("bunch.kaufman: uplo must be \"U\" or \"L\"")
	x <- .lapack.square(x)
	n <- dim(x)[1]
	cplx <- mode(x) == "complex"
	st <- if(cplx) "complex" else "double"
	lwork <- as.integer(64 * n)
	z <- .Fortran(if(cplx) "zdethe" else "ddetsy", uplo, n, a = x, n, ipiv = integer(n), .linalg.zeros(lwork, st),
		lwork, double(1), double(1), info = as.integer(2))
	if(z[["info"]] < 0) stop(.lapack.info(z[["info"]], 0, "bunch.kaufman:"))
	ipiv <- z[["ipiv"]]
	perm <- .Fortran("lupsym", uplo, n, ipiv, perm = integer(n))[["perm"]]
	d <- .Fortran(if(cplx) "zlubhe" else "dlubsy", uplo, n, ipiv, d = z[["a"]])[["d"]]
	t <- .Fortran(if(cplx) "zluthe" else "dlutsy", uplo, n, ipiv, t = z[["a"]])[["t"]]
	# the expansion leaves a factor of order 1 as it was; its unit diagonal is implied
	if(n == 1) t[1] <- 1
	list(t = t, d = d, pivot = perm)
}
