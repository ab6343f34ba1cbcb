# Classic statistical routines, second group continued: stem-and-leaf
# displays, L1 regression, log-linear models, subsets nearest a target, the
# biweight line and stepwise and all-subsets regression.  Each function
# checks and shapes its arguments and calls its compiled routine by name.

# Stem-and-leaf display of the non-missing values of x, on standard output.
stem <- function(x, nl = 0, scale = 99, twodig = F, fence = 2, head = T, depth = F,
	width = 80, lps = 0, keep = F, intdat = F, factor = 1)
{
	if(!.numeric.data(x)) stop("x must be numeric")
	if(!.one.number(nl)) stop("nl must be one number")
	if(!.one.number(scale)) stop("scale must be one number")
	if(!.one.number(width)) stop("width must be one number")
	if(!.one.number(lps)) stop("lps must be one number")
	if(!.one.number(fence)) stop("fence must be one number")
	if(!.one.number(factor)) stop("factor must be one number")
	if(!.one.flag(twodig)) stop("twodig must be TRUE or FALSE")
	if(!.one.flag(head)) stop("head must be TRUE or FALSE")
	if(!.one.flag(depth)) stop("depth must be TRUE or FALSE")
	if(!.one.flag(keep)) stop("keep must be TRUE or FALSE")
	if(!.one.flag(intdat)) stop("intdat must be TRUE or FALSE")
	.single.check(x = x, fence = fence, factor = factor)
	x <- as.single(x[!is.na(x)])
	if(anyMissing(x)) stop("x must be numbers")
	if(any(abs(x) == Inf)) stop("infinite values are not allowed in x")
	n <- length(x)
	if(n == 0) x <- single(1)
	invisible(.Fortran("stems", x, n, 1:1, as.integer(nl), as.integer(width),
		as.integer(lps), as.single(factor), as.integer(keep), as.integer(twodig),
		as.integer(!head), as.integer(scale), as.single(fence), as.integer(intdat),
		as.integer(depth)))
}

# Least absolute deviation regression of y on the columns of x.
l1fit <- function(x, y, intercept = T)
{
	x <- as.matrix(x)
	d <- dim(x)
	if(length(y) != d[1]) stop("x and y must have the same number of observations")
	if(any(is.na(x)) || any(is.na(y))) stop("missing values are not allowed in x or y")
	if((mode(x) != "numeric" && mode(x) != "logical") || (mode(y) != "numeric" && mode(y) != "logical"))
		stop("x and y must be numeric")
	if(!.one.flag(intercept)) stop("intercept must be TRUE or FALSE")
	.single.check(x = x, y = y)
	p <- d[2] + (if(intercept) 1 else 0)
	z <- .Fortran("l1fit", as.single(x), d[1], d[1], d[2], as.single(y), coef = single(p),
		resid = single(d[1]), as.integer(intercept), sad = single(1), rank = integer(1),
		code = integer(1))
	if(z$code == 2) warning("l1fit: the iteration limit was reached; the fit may not be optimal")
	list(coefficients = as.double(z$coef), residuals = as.double(z$resid))
}

# Log-linear model of a contingency table by iterative proportional fitting:
# margin is a list of vectors of dimension numbers, the margins to fit.
loglin <- function(table, margin, start = rep(1, length(table)), fit = F, eps = 0.1,
	iter = 20)
{
	d <- dim(table)
	if(is.null(d)) d <- length(table)
	if(length(start) != length(table)) stop("start must have the length of table")
	# margin: a list of vectors of dimension numbers, or a vector whose
	# numbers are each a margin of one dimension
	bad <- paste("margin must be a list of dimension numbers from 1 to", length(d))
	if(length(margin) < 1) stop(bad)
	if(is.list(margin)) {
		m <- integer(0)
		for(v in margin) {
			if(length(v) < 1 || !.whole.in(v, 1, length(d))) stop(bad)
			m <- c(m, as.integer(v), 0:0)
		}
	} else {
		if(!.whole.in(margin, 1, length(d))) stop(bad)
		m <- as.vector(rbind(as.integer(margin), 0:0))
	}
	# the fitting reads the margins' numbers and their ends from at most
	# 497 places
	if(length(m) > 497) stop("margin lists too many margins")
	m <- c(m, 0:0, 0:0)
	if(!.one.number(eps)) stop("eps must be one number")
	if(!.one.count(iter, 1)) stop("iter must be one whole number, 1 or more")
	z <- .Fortran("loglin8", as.double(table), length(d), as.integer(d), m,
		fit = as.double(start), as.double(eps), as.integer(iter), dev = double(1),
		nlast = integer(1))
	f <- z$fit
	tb <- as.double(table)
	pos <- tb > 0
	# a cell fitted 0 (an empty margin) adds nothing to either statistic
	# when it is empty itself, and makes both infinite when it is not
	fp <- f > 0
	res <- list(lrt = 2 * sum(tb[pos] * log(tb[pos]/f[pos])),
		pearson = sum((tb[fp] - f[fp])^2/f[fp]) + (if(any(tb[!fp] > 0)) Inf else 0),
		margin = margin, iterations = z$nlast)
	if(fit) {
		ft <- table
		ft[] <- f
		res$fit <- ft
	}
	res
}

# The best subsets of x whose sums lie nearest target: a logical matrix with
# one column per subset found, nearest first.
napsack <- function(x, target, best = 10)
{
	n <- length(x)
	if(!is.numeric(x) || n < 1 || any(is.na(x)) || any(abs(x) == Inf))
		stop("x must be finite numbers, at least one")
	if(!.one.number(target)) stop("target must be one number")
	if(!.one.count(best, 1)) stop("best must be at least 1")
	.single.check(x = x, target = target)
	best <- as.integer(best)
	z <- .Fortran("napsak", as.single(x), n, as.single(target), best, dist = single(best),
		integer(2 * best), nf = integer(1), m = logical(n * best))
	k <- z$nf
	if(k < 1) return(matrix(logical(0), n, 0))
	dist <- z$dist[(best - k + 1):best]
	matrix(z$m, n)[, order(dist), drop = F]
}

# Robust line y = a + b x by iteratively reweighted least squares with the
# biweight; a0 = b0 = 0 starts from the least-squares line.
rbiwt <- function(x, y, a0 = 0, b0 = 0, ct = 6, maxit = 20, tol = 1e-6)
{
	n <- length(x)
	if(length(y) != n) stop("x and y must have the same length")
	if(!.one.number(a0) || !.one.number(b0)) stop("a0 and b0 must be numbers")
	# the routine works in single precision: ct must be a positive single
	# (a smaller number became 0 and stopped the routine on an assertion)
	if(!.one.positive(ct)) stop("ct must be a positive number")
	if(ct < 1.2e-38 || ct > 3.4e38) stop("ct must be a positive number from 1.2e-38 to 3.4e38 (single precision)")
	# no iteration at all would leave the fit and its weights unset
	if(!.one.count(maxit, 1)) stop("maxit must be one whole number, 1 or more")
	if(!.one.number(tol)) stop("tol must be one number")
	.single.check(x = x, y = y, a0 = a0, b0 = b0, tol = tol)
	z <- .Fortran("rbiwt", as.single(x), as.single(y), n, a = single(1), b = single(1),
		s = single(1), w = single(n), as.single(a0), as.single(b0), as.single(ct),
		as.integer(maxit), as.single(tol))
	list(coef = c(z$a, z$b), scale = z$s, weights = z$w)
}

# Variable selection for the regression of y on the columns of x: the
# exhaustive search for the nbest subsets of each size up to size.max, or
# forward selection, backward elimination or Efroymson's stepwise method
# (f.crit: F to enter, F to remove).  The first `force` columns always stay.
stepwise <- function(x, y, wt = rep(1, length(y)), intercept = T, tolerance = 1e-7,
	method = "efroymson", size.max = ncol(x), nbest = 3, f.crit = c(2, 2), force = 0)
{
	x <- as.matrix(x)
	d <- dim(x)
	n <- d[1]
	p <- d[2]
	if(length(y) != n || length(wt) != n) stop("x, y and wt must have the same number of observations")
	code <- match(method, c("exhaustive", "forward", "backward", "efroymson"))
	if(is.na(code)) stop("method must be \"exhaustive\", \"forward\", \"backward\" or \"efroymson\"")
	if(any(is.na(x)) || any(is.na(y)) || any(is.na(wt)))
		stop("missing values are not allowed in x, y or wt")
	if(any(abs(x) == Inf) || any(abs(y) == Inf) || any(abs(wt) == Inf))
		stop("infinite values are not allowed in x, y or wt")
	if(p < 1) stop("x has no columns")
	if(n < 1) stop("there are no observations")
	if(code == 4 && (length(f.crit) != 2 || any(is.na(f.crit)) || f.crit[1] <= 0 ||
		f.crit[1] < f.crit[2]))
		stop("f.crit must give a positive F to enter and an F to remove no larger than it")
	if(code == 4 && p + intercept >= n)
		stop("the stepwise method needs more observations than coefficients")
	# the F to remove divides by the full model's residual degrees of freedom
	if(code == 3 && p + intercept >= n)
		stop("backward elimination needs more observations than coefficients")
	if(code == 1 && (nbest < 1 || size.max < 1 || size.max > p))
		stop("nbest must be at least 1 and size.max between 1 and the number of columns of x")
	m <- p + 1
	v <- m + 1
	w <- (m * v) %/% 2
	nb <- max(nbest, 1)
	nd <- w + 7 * v + v * nb + w + 3 * v + 6 * p
	ni <- w * nb + 3 * m + v
	nr <- if(code == 1) nb * max(size.max, 1) else 2 * p
	z <- .Fortran("swallocate", as.double(t(cbind(x, y))), as.double(wt), n, p,
		as.integer(size.max), as.integer(nbest), as.integer(intercept), as.double(tolerance),
		as.double(f.crit[1]), as.double(f.crit[2]), as.integer(code), as.integer(force),
		double(nd), integer(ni), rss = double(nr), which = integer(nr * p),
		code = integer(nr), f = double(nr), ier = integer(1))
	if(z$ier == 9999 || z$ier == 11999) stop("the regression is exact before the selection ends")
	if(z$ier == 8001)
		stop("the leading columns of x are linearly dependent (collinear, or too few observations)")
	if(z$ier == 10001)
		stop("the columns of x are linearly dependent (collinear, or too few observations)")
	if(z$ier != 0) stop(paste("stepwise: error code", z$ier))
	k <- sum(z$code != 0)
	which <- matrix(z$which == 1, nr, p, byrow = T)[seq(length = k), , drop = F]
	if(code == 1)
		list(rss = z$rss[seq(length = k)], size = z$code[seq(length = k)], which = which)
	else list(rss = z$rss[seq(length = k)], variable = z$code[seq(length = k)], which = which,
		f = z$f[seq(length = k)])
}

# The best subsets of the columns of x for the regression of y, by leaps and
# bounds: the nbest best of each size by R-squared, or the best over all
# sizes by adjusted R-squared or Cp.
leaps <- function(x, y, int = T, method = "Cp", nbest = 10, tol = 1e-6)
{
	if(!inherits(x, "data.frame") && !.numeric.data(x)) stop("x must be a numeric matrix")
	if(!.numeric.data(y)) stop("y must be numeric")
	x <- as.matrix(x)
	n <- nrow(x)
	nv <- ncol(x)
	if(length(y) != n) stop("x and y must have the same number of observations")
	if(anyMissing(x) || anyMissing(y)) stop("missing values are not allowed in x or y")
	# (the search needs three variables or more, fewer than the degrees of
	# freedom, and codes each subset in 63 bits)
	if(nv < 3 || nv > 63) stop("x must have from 3 to 63 columns")
	if(nv >= (if(int) n - 1 else n))
		stop(if(int) "leaps needs at least two more observations than columns of x" else
			"leaps needs more observations than columns of x")
	ib <- if(.atomic.data(method)) match(method, c("r2", "adjr2", "Cp")) else NA
	if(is.na(ib)) stop("method must be \"r2\", \"adjr2\" or \"Cp\"")
	if(!.one.count(nbest, 1)) stop("nbest must be one whole number, 1 or more")
	# (the routine takes it in single precision)
	if(!.one.number(tol)) stop("tol must be one number")
	if(abs(as.single(tol)) == Inf) stop("tol must be below 1e38 in size")
	z <- cbind(x, y)
	if(int) for(j in 1:(nv + 1)) z[, j] <- z[, j] - mean(z[, j])
	.single.check(x = x, y = y)
	a <- t(z) %*% z
	# (the routine takes the sums of squares and products in single
	# precision too)
	if(all(abs(c(x, y)) < Inf) && any(abs(a) > 3.4028234663852886e+38))
		stop("the sums of squares and products of x and y are beyond single precision (about 3.4e38): rescale x or y")
	lda <- nv + 1
	m <- ((nv + 1) * (nv + 2)) %/% 2
	h <- (m * (nv + 3)) %/% 3
	k <- nbest * nv
	r <- .Fortran("leaps", as.single(a), nv, lda, as.integer(if(int) n - 1 else n),
		ib, as.integer(nbest), as.single(tol), codes = integer(k), crit = single(k),
		sizes = integer(k), nout = integer(1), single(3 * lda + m + 2 * h + (nbest + 1) * lda),
		integer(4 * lda^2 + lda * (nbest + 9)))
	k <- r$nout
	codes <- as.double(r$codes[seq(length = k)])
	which <- matrix(F, k, nv)
	for(j in seq(length = nv)) which[, j] <- (codes %/% 2^(nv - j)) %% 2 == 1
	res <- list(which = which, size = r$sizes[seq(length = k)])
	res[[method]] <- as.double(r$crit[seq(length = k)])
	res
}

# Seasonal adjustment of a periodic series observed from period start[2] of
# cycle start[1], frequency values per cycle: trend, seasonal and irregular
# components (in the scale of the chosen power), the adjusted series, the
# robustness weights, and optionally a calendar adjustment (monthly series)
# and the revisions of the last cycles (percentages, or differences when the
# adjusted values are not all positive).
sabl <- function(x, start = c(1, 1), frequency = 12, power = c(-1, -0.5, -0.25, 0, 0.25, 0.5, 1),
	calendar = F, nt = 0, ns = 0, revisions = F)
{
	if(!.numeric.data(x)) stop("x must be numeric")
	n <- length(x)
	if(n < 1) stop("x has no values")
	if(!is.numeric(start) || length(start) != 2 || anyMissing(start) || any(abs(start) == Inf))
		stop("start must be two numbers: the year and the period of the first value")
	if(!.one.count(frequency)) stop("frequency must be one whole number, 0 or more")
	if(!is.numeric(power) || length(power) < 1 || anyMissing(power) || any(abs(power) == Inf))
		stop("power must be numbers, at least one")
	if(!.one.flag(calendar)) stop("calendar must be TRUE or FALSE")
	if(!.one.number(nt)) stop("nt must be one number")
	if(!.one.number(ns)) stop("ns must be one number")
	if(!.one.flag(revisions)) stop("revisions must be TRUE or FALSE")
	.single.check(x = x, power = power)
	if(anyMissing(as.single(x))) stop("missing values are not allowed in x")
	if(any(abs(as.single(x)) == Inf)) stop("infinite values are not allowed in x")
	np <- if(frequency < 2) 12 else frequency
	p1 <- as.integer(start[2])
	y1 <- as.integer(start[1])
	last <- p1 + n - 1
	p2 <- as.integer((last - 1) %% np + 1)
	y2 <- as.integer(y1 + (last - 1) %/% np)
	z <- .Fortran("sabl", as.single(x), p1, y1, p2, y2, n, as.integer(frequency),
		nrev = integer(1), as.single(power), length(power), as.integer(calendar),
		as.integer(nt), as.integer(ns), rev = as.integer(revisions), power = single(1),
		tstat = single(length(power)), single(n), single(n), trend = single(n),
		calc = single(n + np), seas = single(n + np), irreg = single(n), adj = single(n),
		wt = single(n), revs = single(5 * np))
	res <- list(trend = z$trend, seasonal = z$seas[1:n], irregular = z$irreg,
		adjusted = z$adj, weights = z$wt, power = z$power)
	if(length(power) > 1) res$tstat <- z$tstat
	if(calendar) res$calendar <- z$calc[1:n]
	if(z$rev > 0) {
		res$revisions <- z$revs[seq(length = z$nrev)]
		res$revision.type <- if(z$rev == 1) "percent" else "difference"
	}
	res
}
