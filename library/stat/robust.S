# Robust regression and robust covariance reached from S: the minimum
# covariance determinant (FAST-MCD), the minimum volume ellipsoid, least
# trimmed squares, least median of squares and MM regression.  Each function
# shapes its arguments, computes every array size and calls its compiled
# routines by name; the final estimates are formed here.

# The data of a robust fit as a matrix of doubles; the helpers here shape the
# arguments of the function calling them, whose call their errors name.
.robust.matrix <- function(x)
{
	frame.attr("name.caller") <- T
	x <- as.matrix(x)
	if(mode(x) == "list") stop("x must be a numeric matrix or data frame")
	storage.mode(x) <- "double"
	x
}

# The four probabilities of the kinds of birth of the genetic searches.
.robust.births <- function(v) is.numeric(v) && !is.factor(v) && length(v) == 4 && !anyMissing(v) && all(abs(v) < Inf)

# What is wrong with data for the robust fits, or NULL: missing or infinite
# values, or values whose squares and cross-products overflow.
.robust.trouble <- function(x, y = 0)
{
	if(any(is.na(x)) || any(is.na(y))) return("missing values are not allowed")
	if(any(abs(x) == Inf) || any(abs(y) == Inf)) return("infinite values are not allowed")
	if(!(sum(x^2) + sum(y^2) < Inf)) return("values too large: their squares overflow")
	NULL
}

.robust.design <- function(x, intercept)
{
	frame.attr("name.caller") <- T
	if(!.one.flag(intercept)) stop("intercept must be TRUE or FALSE")
	x <- .robust.matrix(x)
	if(intercept) x <- cbind(1, x)
	storage.mode(x) <- "double"
	x
}

# Minimum covariance determinant estimate of location and scatter.  The
# components mean the same whatever the case: center and raw.cov are the
# mean and covariance of the best quan observations (best), cov is raw.cov
# corrected for consistency, det the determinant of raw.cov, wt the 0/1
# weights of the observations within the 0.975 chi-square quantile of cov.
# The routine leaves parts of this to the caller: with quan = n it gives
# only the determinant (the whole sample is its own MCD), with one column
# it gives the two scales alone, and on an exact fit the mean and
# covariance of the observations on the hyperplane.
cov.mcd <- function(x, quan = floor((nrow(x) + ncol(x) + 1) / 2), ntrial = 500)
{
	x <- .robust.matrix(x)
	if(length(m <- .robust.trouble(x))) stop(m)
	n <- nrow(x)
	p <- ncol(x)
	if(!.one.number(quan)) stop("quan must lie between (n + p + 1)/2 and n")
	if(!.one.count(ntrial)) stop("ntrial must be a whole number of 0 or more")
	quan <- as.integer(quan)
	if(p < 1 || n < 2) stop("at least two observations and one variable are needed")
	if(quan < floor((n + p + 1) / 2) || quan > n)
		stop("quan must lie between (n + p + 1)/2 and n")
	z <- .C("S_fastmcd", x, as.integer(n), as.integer(p), quan, as.integer(ntrial),
		raw.cov = double(p * p), center = double(p), best = integer(quan), det = double(1),
		wt = integer(n), code = integer(1), plane = double(5 * p), count = integer(1),
		cov = double(p * p), as.integer(n))
	if(z$code == -2) stop("at most 50 variables are allowed")
	if(z$code == 3) stop("the eigen-solver did not converge on a hyperplane")
	if(z$code == 4) stop("no solution was found; increase ntrial")
	center <- z$center
	wt <- z$wt
	best <- sort(z$best)
	det <- z$det
	if(z$code == 1 || z$code == 2) {
		warning(paste(z$count, "observations lie on a hyperplane"))
		# the observations on the hyperplane: any quan of them have a
		# singular covariance, so there is nothing to correct
		raw <- matrix(z$raw.cov, p)
		cov <- raw
		best <- seq(length = n)[wt == 1]
		if(length(best) > quan) best <- best[1:quan]
		det <- 0
	}
	else {
		if(quan >= n) {
			# the whole sample: its mean and covariance
			center <- as.vector(rep(1 / n, n) %*% x)
			raw <- var(x)
			cov <- raw
			best <- 1:n
		}
		else if(p == 1) {
			# the routine's first scale is the corrected one, its second the raw
			cov <- z$raw.cov^2
			raw <- z$cov^2
			best <- sort(order(abs(x - center))[1:quan])
			det <- raw
		}
		else {
			raw <- z$raw.cov
			cov <- z$cov
		}
		raw <- matrix(raw, p)
		cov <- matrix(cov, p)
		if(p == 1) wt <- as.integer(as.vector((x - center)^2) <= qchisq(0.975, 1) * cov[1])
		else if(quan >= n) wt <- as.integer(mahalanobis(x, center, cov) <= qchisq(0.975, p))
	}
	list(center = center, cov = cov, raw.cov = raw, best = best, wt = wt, det = det,
		code = z$code, count = z$count, plane = z$plane[(0:(p - 1)) * 5 + 1], quan = quan)
}

# Minimum volume ellipsoid by genetic search: the best member's mean and
# covariance, scaled out to the quan-th smallest squared distance.
cov.mve <- function(x, quan = floor((nrow(x) + ncol(x) + 1) / 2), popsize = 50,
	births = 50 * ncol(x) + 1000, immigrants = 0, maxsub = 4 * ncol(x),
	pbirth = c(0.15, 0.2, 0.2, 0.15))
{
	x <- .robust.matrix(x)
	if(length(m <- .robust.trouble(x))) stop(m)
	n <- nrow(x)
	p <- ncol(x)
	if(p < 1 || n <= p) stop("more observations than variables are needed")
	if(!.one.number(quan) || quan < 1 || quan > n) stop("quan must lie between 1 and n")
	if(!.one.count(popsize, 1)) stop("popsize must be a whole number of 1 or more")
	if(!.one.count(births) || !.one.count(immigrants))
		stop("births and immigrants must be whole numbers of 0 or more")
	if(!.one.count(maxsub)) stop("maxsub must be one whole number")
	if(!.robust.births(pbirth)) stop("pbirth must be four probabilities")
	maxsub <- as.integer(max(maxsub, p + 1))
	npop <- as.integer(popsize)
	w <- (npop:1) / sum(1:npop)
	z <- .Fortran("mvegen", t(x), as.integer(n), as.integer(p), npop, as.double(pbirth),
		as.integer(immigrants), as.integer(births), pop = matrix(0:0, maxsub, npop), maxsub,
		obj = double(npop), size = integer(npop), 0:0, integer(maxsub), cumsum(w),
		as.integer(quan), double(p * p), double(p), double(p * p), as.double(1e-10), double(p),
		double(n), double(maxsub * p), integer(2 * maxsub), neval = integer(1),
		nsing = integer(1))
	k <- order(z$obj)[1]
	if(!(z$obj[k] < 1e100)) stop("every subset was singular")
	s <- z$pop[1:z$size[k], k]
	sub <- x[s, , drop = F]
	center <- as.vector(rep(1 / nrow(sub), nrow(sub)) %*% sub)
	dev <- t(t(sub) - center)
	cv <- crossprod(dev) / nrow(sub)
	dx <- t(t(x) - center)
	d <- as.vector(((dx %*% solve(cv)) * dx) %*% rep(1, p))
	q <- sort(d)[quan]
	list(center = center, cov = cv * q / qchisq(0.5, p), best = sort(unique(s)),
		objective = z$obj[k], neval = z$neval, nsing = z$nsing)
}

# Least trimmed squares by genetic search, refined by least squares on the
# quan observations of smallest squared residual.
ltsreg <- function(x, y, intercept = T, quan = floor((nrow(as.matrix(x)) + ncol(as.matrix(x)) +
	intercept + 1) / 2), popsize = 50, mutate = c(0.1, 0.2, 0.2, 0.1), nrand = 200,
	nmar = 1000, maxsub = NULL)
{
	if(length(intercept) != 1 || !(is.logical(intercept) || is.numeric(intercept)) || is.na(intercept) ||
		!any(intercept == c(0, 1)))
		stop("intercept must be TRUE or FALSE")
	X <- .robust.design(x, intercept)
	if(!.numeric.data(y)) stop("y must be numeric")
	y <- as.double(y)
	if(length(m <- .robust.trouble(X, y))) stop(m)
	n <- nrow(X)
	p <- ncol(X)
	if(length(y) != n) stop("x and y must have the same number of observations")
	if(p >= n) stop("more observations than coefficients are needed")
	if(!.one.number(quan) || quan < p || quan > n) stop("quan must lie between the number of coefficients and n")
	if(!.one.count(popsize, 1)) stop("popsize must be a whole number of 1 or more")
	if(!.one.count(nrand) || !.one.count(nmar)) stop("nrand and nmar must be whole numbers of 0 or more")
	if(!.robust.births(mutate)) stop("mutate must be four probabilities")
	if(is.null(maxsub)) maxsub <- min(n, 2 * p + 2)
	if(!.one.count(maxsub)) stop("maxsub must be one whole number")
	mdx <- as.integer(max(maxsub, p))
	npop <- as.integer(popsize)
	z <- .Fortran("ltsreg", t(X), y, as.integer(n), as.integer(p), npop, as.double(mutate),
		as.integer(nrand), as.integer(nmar), its = matrix(0:0, mdx, npop), mdx, obj = double(npop),
		nsub = integer(npop), 0:0, 0:0, integer(mdx), double(n), cumsum((npop:1) / sum(1:npop)),
		double(mdx * p), double(mdx), integer(p), double(p), double(mdx), double(p), double(2 * p),
		0:0, integer(2 * mdx), as.integer(quan))
	k <- order(z$obj)[1]
	if(!(z$obj[k] < 1e36)) stop("every candidate subsample was singular")
	s <- z$its[1:z$nsub[k], k]
	b <- qr.coef(qr(X[s, , drop = F]), y[s])
	r <- y - X %*% b
	keep <- order(r^2)[1:quan]
	# the least-squares refinement needs the kept observations to span the
	# coefficients; when they do not (many repeated rows) the subsample's fit
	# already gives them its residuals and stays
	q <- qr(X[keep, , drop = F])
	if(q$rank == p) b <- qr.coef(q, y[keep])
	r <- as.vector(y - X %*% b)
	list(coefficients = as.vector(b), residuals = r, objective = mean(sort(r^2)[1:quan]),
		quan = quan)
}

# Least median of squares over elemental subsets ("all" of them, or random
# ones from a generator that restarts on every call).
lmsreg <- function(x, y, intercept = T, quan = floor(nrow(as.matrix(x)) / 2) + floor((ncol(
	as.matrix(x)) + intercept + 1) / 2), nsamp = 3000, all = F)
{
	if(length(intercept) != 1 || !(is.logical(intercept) || is.numeric(intercept)) || is.na(intercept) ||
		!any(intercept == c(0, 1)))
		stop("intercept must be TRUE or FALSE")
	X <- .robust.design(x, intercept)
	if(!.numeric.data(y)) stop("y must be numeric")
	y <- as.double(y)
	if(length(m <- .robust.trouble(X, y))) stop(m)
	n <- nrow(X)
	p <- ncol(X)
	if(length(y) != n) stop("x and y must have the same number of observations")
	if(p >= n) stop("more observations than coefficients are needed")
	if(!.one.count(quan, 1) || quan > n) stop("quan must be a whole number from 1 to n")
	if(all) nsamp <- round(prod((n - p + 1):n) / prod(1:p))
	z <- .Fortran("sublms", 1:1, as.integer(p), as.integer(n), as.integer(intercept),
		as.integer(p + 1), as.double(1e-9), t(X), y, double(p + 1), rep(1.0, p + 1), 0:0,
		if(all) "A" else "R", as.integer(quan), as.integer(nsamp), coef = double(p + 1),
		best = integer(p), double(n), double(n), rsq = double(1), iflag = integer(1),
		nsing = integer(1), ntry = integer(1), double(p * p), double(p), double(p), integer(p),
		double(n), double(n), integer(p), double(p), double(2 * p), sraw = double(1),
		scale = double(1), as.double(1.4826))
	# no subset was ever kept when every one drawn was singular
	if(all(z$best == 0)) stop("every candidate subsample was singular")
	b <- z$coef[1:p]
	list(coefficients = b, residuals = as.vector(y - X %*% b), scale = z$scale,
		objective = if(z$iflag == 1) z$sraw else z$coef[p + 1], rsquared = z$rsq,
		best = sort(z$best), exact = z$iflag == 0)
}

# MM regression: a bisquare S-estimate by genetic search, then the final
# M-step with the scale held at the S-scale, and the covariance of the result.
lmRob.mm <- function(x, y, intercept = T, efficiency.c = 4.685, breakdown.c = 1.547645,
	popsize = 50, nrand = 200, nmar = 1000, maxit = 100, tol = 1e-7)
{
	X <- .robust.design(x, intercept)
	if(!.numeric.data(y)) stop("y must be numeric")
	y <- as.double(y)
	if(length(m <- .robust.trouble(X, y))) stop(m)
	n <- as.integer(nrow(X))
	p <- as.integer(ncol(X))
	if(length(y) != n) stop("x and y must have the same number of observations")
	if(p >= n) stop("more observations than coefficients are needed")
	if(!.one.positive(efficiency.c) || !.one.positive(breakdown.c))
		stop("efficiency.c and breakdown.c must be positive numbers")
	# The final M-step takes 6 / efficiency.c^2: below 1e-150 it is
	# infinite; above 1e6 it is lost beside 1 and the steps go astray
	# (there the estimate is least squares to working precision).
	if(efficiency.c < 1e-150 || efficiency.c > 1e6) stop("efficiency.c must lie between 1e-150 and 1e6")
	if(!.one.count(popsize, 1) || !.one.count(maxit, 1)) stop("popsize and maxit must be whole numbers of 1 or more")
	if(!.one.count(nrand) || !.one.count(nmar)) stop("nrand and nmar must be whole numbers of 0 or more")
	if(!.one.positive(tol)) stop("tol must be a positive number")
	mdx <- as.integer(min(n, 2 * p + 2))
	npop <- as.integer(popsize)
	s <- .Fortran("s_genemm", X, y, n, p, npop, c(0.1, 0.2, 0.2, 0.1), as.integer(nrand),
		as.integer(nmar), matrix(0:0, mdx, npop), mdx, double(npop), integer(2 * mdx),
		integer(npop), 0:0, cumsum((npop:1) / sum(1:npop)), 1:1, as.double(1e-7),
		as.double(1e-7), 100:100, smin = double(1), theta = double(p), double(n), double(n),
		integer(p), double(p), double(p), double(mdx), double(mdx), double(p), double(mdx * p),
		integer(mdx), 2:2, as.double(breakdown.c), as.double(0.5), as.double(0.6745), NAOK = T)
	if(!(s$smin < 1e36)) stop("every candidate subsample was singular")
	nc <- as.integer(p * (p + 1) / 2)
	cov0 <- double(nc)
	cov0[(1:p) * (2:(p + 1)) / 2] <- 1
	m <- .Fortran("s_rwagmm", X, y, theta = s$theta, rep(1.0, n), cov0, as.double(6 /
		efficiency.c^2), s$smin, n, p, n, 0:0, nc, as.double(tol), as.double(1), as.double(1e-7),
		1:1, 0:0, 1:1, as.integer(maxit), 50:50, nit = integer(1), sigma = double(1),
		rs = double(n), double(p), double(n), double(p), double(p), double(p), integer(p),
		double(n), double(n * p), 2:2, as.double(efficiency.c), as.double(0.5), as.double(0.6745))
	f <- .Fortran("s_kffamm", m$rs, n, p, m$sigma, f = double(1), 2:2,
		as.double(efficiency.c))$f
	q <- .Fortran("s_rmtrmm", a = X, n, p, n, 1:1, as.double(1e-7), k = integer(1),
		sf = double(p), sg = double(p), sh = double(p), ip = integer(p))
	v <- .Fortran("s_kiasmm", a = q$a, q$k, p, n, nc, as.double(f * m$sigma^2), as.double(0),
		cov = double(nc))
	v <- .Fortran("s_kfasmm", v$a, cov = v$cov, q$k, p, n, nc, as.double(0), double(p), q$sg,
		q$ip)$cov
	cv <- matrix(0, p, p)
	for(j in 1:p) for(i in 1:j) {
		cv[i, j] <- v[i + (j * (j - 1)) / 2]
		cv[j, i] <- cv[i, j]
	}
	# the routines scale by f sigma^2 only when it is positive; it is 0 when
	# the fit is exact on the observations that carry weight, and so is the
	# covariance, not the unscaled inverse of the cross-products
	if(f * m$sigma^2 == 0) cv <- cv * 0
	list(coefficients = m$theta, residuals = m$rs, scale = m$sigma, cov = cv,
		iterations = m$nit, S.coefficients = s$theta, S.scale = s$smin)
}
