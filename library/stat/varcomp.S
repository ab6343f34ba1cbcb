# Variance components from random factors: maximum likelihood (zonly_,
# mlxz_ through the PORT minimisers) or MINQUE (projzy_, kmatz_, minqz_).
# `random` holds one column of level codes 1..K_j per random factor; each
# factor is one term of the model with K_j = max(codes) columns of Z.  `x`
# is an optional fixed-effect matrix.  Cross-products are formed once from
# the sparse design (S_Zcol and the w*_ routines); every output array is
# allocated here at the size the routines write.
varcomp <- function(y, random, x = NULL, method = "ML", start = NULL, mode = 2,
	tol = 1e-10, xtol = 1e-10)
{
	if(!.numeric.data(y)) stop("y must hold at least one value, none of them missing or infinite")
	y <- as.double(y)
	n <- length(y)
	if(n < 1 || any(is.na(y)) || any(abs(y) == Inf))
		stop("y must hold at least one value, none of them missing or infinite")
	# The fit works on y in units of 2^ky that bring its largest magnitude
	# near 1: the tolerances compare absolute quantities (sigma with
	# sqrt(tol), singular values with cross-products), so y in very large
	# or very small units would otherwise stop the search at once or drop
	# every MINQUE direction.  The estimates are returned in y's units.
	ky <- if(any(y != 0)) min(max(floor(log2(max(abs(y)))), -1000), 1000) else 0
	y <- y * 2^(-ky)
	m <- if(is.null(dim(random))) 1 else ncol(random)
	if(length(random) != n * m) stop("random must have one row per observation")
	codes <- as.double(random)
	if(any(is.na(codes)) || any(codes < 1) || any(codes != round(codes)))
		stop("random factors must be given as codes 1, 2, ...")
	codes <- as.integer(codes)
	sizes <- integer(m)
	offs <- integer(n * m)
	q <- 0
	for(j in 1:m) {
		cj <- codes[(j - 1) * n + 1:n]
		sizes[j] <- max(cj)
		offs[(j - 1) * n + 1:n] <- cj + q
		q <- q + sizes[j]
	}
	K <- as.integer(m)
	q <- as.integer(q)
	z <- .C("S_Zcol", as.integer(n), q, as.integer(n * m), count = integer(q),
		rows = integer(n * m), vals = double(n * m), offs, as.double(rep(1, n * m)), integer(q))
	ztz <- .C("wzz_", as.integer(n), q, z$count, 0, 0, z$rows, z$vals, double(n), double(n),
		r = double(q * q))$r
	zty <- .C("wzy_", as.integer(n), y, q, z$count, 0, 0, z$rows, z$vals, double(n), r = double(q))$r
	yty <- .C("wyy_", as.integer(n), y, r = double(1))$r
	p <- 0
	kx <- double(0)
	if(!is.null(x)) {
		p <- if(is.null(dim(x))) 1 else ncol(x)
		if(length(x) != n * p) stop("x must have one row per observation")
		x <- as.double(x)
		kx <- double(p)
		if(any(is.na(x)) || any(abs(x) == Inf)) stop("x must not hold missing or infinite values")
		# coefficients of a fixed-effect matrix without full column rank
		# are not determined
		# each column in units of 2^kx[j] that bring its largest magnitude
		# near 1, for the same reason as y; a coefficient then carries
		# 2^(ky - kx[j])
		for(j in 1:p) {
			xj <- abs(x[(j - 1) * n + 1:n])
			if(any(xj > 0)) kx[j] <- min(max(floor(log2(max(xj))), -1000), 1000)
			x[(j - 1) * n + 1:n] <- x[(j - 1) * n + 1:n] * 2^(-kx[j])
		}
		if(qr(matrix(x, n, p))$rank < p) stop("the fixed-effect matrix is not of full rank")
		xz <- .C("wxz_", as.integer(n), x, as.integer(p), 1:p, q, z$count, 0, 0, z$rows, z$vals,
			double(n), r = double(p * q))$r
		xy <- .C("wxy_", as.integer(n), x, as.integer(p), 1:p, y, r = double(p))$r
		xx <- .C("wxx_", as.integer(n), x, as.integer(p), 1:p, r = double(p * p))$r
	}
	p <- as.integer(p)
	if(method == "MINQUE") {
		t <- n
		if(p > 0) {
			pj <- .C("projzy_", p, q, xx, xy, xz, yy = yty, zy = zty, zz = ztz, double(p),
				double(1), info = integer(1))
			if(pj$info != 0) stop("the fixed-effect matrix is not of full rank")
			yty <- pj$yy
			zty <- pj$zy
			ztz <- pj$zz
			t <- n - p
		}
		mm <- K + 1L
		M <- .C("kmatz_", as.integer(t), q, K, mm, sizes, ztz, M = double(mm * mm))$M
		r <- .C("minqz_", 0, K, mm, sizes, tol = as.double(tol), yty, zty, M, double(mm * mm),
			s = double(mm), r = double(mm), est = double(mm), info = integer(1))
		if(r$info != 0) stop("the singular value decomposition did not converge")
		return(list(variances = .vc.units(r$est, 2 * ky), singular.values = r$s))
	}
	if(method != "ML") stop("method must be \"ML\" or \"MINQUE\"")
	npar <- K + 1L
	N <- npar + p
	if(is.null(start)) {
		# the spread of y shared among the m + 1 components; a response
		# without spread about its mean (or a single one) starts from its
		# mean square, and a zero response from 1
		s0 <- if(n > 1) var(y) else NA
		if(is.na(s0) || s0 <= 0) s0 <- mean(y^2)
		if(s0 <= 0) s0 <- 1
		start <- c(rep(s0 / (m + 1), m + 1), rep(0, p))
	}
	else {
		if(length(start) != N) stop("start must hold the variances and the fixed effects")
		start <- .vc.units(as.double(start), -c(rep(2 * ky, npar), ky - kx))
	}
	if(any(is.na(start)) || any(abs(start) == Inf)) stop("start must hold finite values")
	if(any(start[1:npar] < 0)) stop("the starting variances must not be negative")
	if(start[npar] <= 0) stop("the starting residual variance must be positive")
	mode <- as.integer(mode)
	lh <- N * (N + 1) / 2
	liv <- as.integer(60 + N)
	lv <- as.integer(100 + N * (N + 25))
	qq <- max(q * q, 1)
	if(p == 0) {
		r <- .C("zonly_", mode = mode, as.integer(n), q, K, npar, sizes, rho = yty, zty, ztz,
			x = as.double(start), g = double(npar), double(npar), double(npar), h = double(lh),
			liv, integer(liv), lv, double(lv), double(q), double(max(qq, npar)),
			double(max(qq, lh)), c = double(q), double(qq), as.double(tol), as.double(xtol),
			f = double(1), rcond = double(1), double(1), iterations = integer(1), integer(1),
			integer(1), integer(1), code = integer(1), info = integer(1))
	} else {
		# the first value uses R, W and w at the starting point
		th <- sqrt(start[1:m] / start[npar])
		if(any(is.na(th))) stop("the starting variances must not be negative")
		s <- .C("getsmw_", q, K, sizes, ztz, as.double(th), double(q), R = double(qq),
			double(1), info = integer(1))
		u <- .C("upxz_", p, q, K, sizes, 0, 0, xz, zty, as.double(th), s$R, W = double(q * p),
			w = double(q), info = integer(1))
		r <- .C("mlxz_", mode = mode, as.integer(n), p, q, K, npar, sizes, xx, xy, xz, rho = yty,
			zty, ztz, x = as.double(start), g = double(N), double(N), double(N), h = double(lh),
			liv, integer(liv), lv, double(lv), u$W, u$w, double(max(qq, N)), double(p * q),
			double(max(qq, lh)), c = double(q), s$R, double(p * p), double(p), double(p),
			as.double(tol), as.double(xtol), f = double(1), rcond = double(1), double(1),
			iterations = integer(1), integer(1), integer(1), integer(1), code = integer(1),
			info = integer(1))
	}
	# back to y's units: a variance carries 2^(2 ky), a predicted effect
	# 2^ky, a coefficient 2^(ky - kx[j]), the objective n ky log 2 more; a derivative
	# divides by the units of its parameters (the raw gradient's random
	# entries are in the variance ratios, which have none)
	val <- list(variances = .vc.units(r$x[1:npar], 2 * ky),
		coefficients = if(p > 0) .vc.units(r$x[npar + 1:p], ky - kx),
		objective = r$f + n * ky * log(2), code = r$code, info = r$info,
		iterations = r$iterations, rcond = r$rcond)
	u <- c(rep(2 * ky, npar), ky - kx)	# the units of the parameters
	if(r$mode >= 1) val$gradient <- .vc.units(r$g, -c(rep(0, K), u[npar:N]))
	if(r$mode == 2) {
		e <- double(0)
		for(i in 1:N) {
			ei <- u[i] + u[1:i]
			if(i == npar && K > 0) ei[1:K] <- 2 * ky
			e <- c(e, ei)
		}
		val$hessian <- .vc.units(r$h, -e)
		val$random <- .vc.units(r$c, ky)
	}
	val
}

# v times 2^e, in two halves so that no factor overflows or underflows on
# its own.
.vc.units <- function(v, e)
{
	h <- floor(e / 2)
	(v * 2^h) * 2^(e - h)
}
