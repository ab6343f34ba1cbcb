# Multivariate models: maximum-likelihood factor analysis, rotation of factor
# loadings, common principal components of several covariance matrices, the
# equal-correlation and proportional covariance models of several groups,
# and convex hulls and hull peeling of points in the plane.  Each function
# shapes its arguments, sizes its arrays and calls its compiled routine by
# name.

# A square numeric matrix, or an error naming the argument.
.mv.square <- function(x, what)
{
	# (its errors are the caller's: they name the call typed)
	frame.attr("name.caller") <- T
	x <- as.matrix(x)
	if(!is.numeric(x) || nrow(x) < 1 || ncol(x) != nrow(x))
		stop(paste(what, "must be a square numeric matrix"))
	if(any(is.na(x))) stop(paste("missing values in", what))
	matrix(as.double(x), nrow(x))
}

# The diagonal of a square matrix.
.mv.diag <- function(x)
{
	p <- nrow(x)
	x[(0:(p - 1)) * (p + 1) + 1]
}

# The p by p identity matrix.
.mv.identity <- function(p)
{
	m <- matrix(0, p, p)
	m[(0:(p - 1)) * (p + 1) + 1] <- 1
	m
}

# Several p by p matrices given as a list or as a p by p by k array, as one
# vector of k * p * p values; the result has attributes p and k.
.mv.stack <- function(covs)
{
	# (its errors are the caller's: they name the call typed)
	frame.attr("name.caller") <- T
	if(is.list(covs)) {
		k <- length(covs)
		if(k < 1) stop("no covariance matrices given")
		p <- nrow(as.matrix(covs[[1]]))
		v <- double(0)
		for(j in 1:k) {
			if(is.numeric(covs[[j]]) && any(is.na(covs[[j]])))
				stop(paste("missing values in covariance matrix", j))
			m <- .mv.square(covs[[j]], "every covariance matrix")
			if(nrow(m) != p) stop("the covariance matrices must all have the same size")
			v <- c(v, m)
		}
	}
	else {
		d <- dim(covs)
		if(length(d) != 3 || d[1] != d[2] || d[1] < 1 || d[3] < 1)
			stop("covs must be a list of square matrices or a p by p by k array")
		p <- d[1]
		k <- d[3]
		v <- as.double(covs)
		if(any(is.na(v))) stop("missing values in covs")
	}
	list(values = v, p = p, k = k)
}

# Maximum-likelihood factor analysis of a covariance or correlation matrix.
# start: uniquenesses, one column per starting vector (default from the
# diagonal of the inverse correlation matrix); lower: smallest uniqueness.
factor.mle <- function(covmat, factors, start = NULL, lower = 0.005, maxit = 100)
{
	covmat <- .mv.square(covmat, "covmat")
	p <- nrow(covmat)
	if(length(factors) != 1 || is.na(factors) || factors < 1 || factors >= p)
		stop("factors must be at least 1 and less than the number of variables")
	# the model's degrees of freedom, ((p - k)^2 - (p + k)) / 2, may not be
	# negative: with more factors the loadings are not determined
	if((p - factors)^2 < p + factors)
		stop(paste(factors, "factors are too many for", p, "variables"))
	sd <- sqrt(.mv.diag(covmat))
	if(any(!(sd > 0))) stop("the variances must be positive")
	cr <- covmat / (matrix(sd, p, p) * t(matrix(sd, p, p)))
	if(qr(cr)$rank < p) stop("covmat is singular: a variable is a linear combination of others")
	A <- solve(cr)
	if(is.null(start))
		start <- (1 - 0.5 * factors/p)/.mv.diag(A)
	start <- as.matrix(start)
	if(nrow(start) != p || any(is.na(start)) || any(!(start > 0)))
		stop("start must hold positive uniquenesses, one row per variable")
	nstart <- ncol(start)
	work <- c(sqrt(start), double(max(0, 3 * p - p * nstart)))
	packed <- double(0)
	for(j in 1:p) packed <- c(packed, A[j:p, j])
	bounds <- as.double(rbind(rep(sqrt(lower), p), rep(1, p)))
	z <- .C("S_factor_mle",
		as.double(packed),
		as.integer(p),
		as.integer(factors),
		psi = double(p),
		values = double(p),
		vectors = double(p * p),
		integer(p),
		as.double(work),
		criterion = double(1),
		bounds,
		as.integer(nstart),
		control = as.integer(c(maxit, 10, 4)),
		as.double(c(0, 0.001, 1e-14, 1e-16)))
	vec <- matrix(z$vectors, p, p)
	loadings <- matrix(0, p, factors)
	for(l in 1:factors)
		loadings[, l] <- vec[, l] * z$psi * sqrt(max(1/z$values[l] - 1, 0))
	list(uniquenesses = z$psi^2, loadings = loadings, criterion = z$criterion,
		iterations = abs(z$control[1]), converged = z$control[1] > 0)
}

# Orthomax rotation of a loading matrix: gamma 1 varimax, gamma 0 quartimax.
orthomax <- function(loadings, gamma = 1, normalize = T, eps = 1e-5, maxit = 1000)
	.orthomax(loadings, gamma, normalize, eps, maxit)
varimax <- function(loadings, normalize = T, eps = 1e-5, maxit = 1000)
	.orthomax(loadings, 1, normalize, eps, maxit)
# The loadings of a rotation as a matrix of doubles, none missing or infinite.
.mv.loadings <- function(loadings)
{
	frame.attr("name.caller") <- T
	L <- as.matrix(loadings)
	if(mode(L) != "numeric" && mode(L) != "logical" && mode(L) != "character") stop("loadings must be numeric")
	L <- matrix(as.double(L), nrow(L))
	if(any(is.na(L))) stop("missing values in loadings")
	if(any(abs(L) == Inf)) stop("infinite values in loadings")
	if(nrow(L) < 1 || ncol(L) < 1) stop("the loadings must have at least one row and one column")
	L
}
# (the work of orthomax and varimax, whose call its errors name)
.orthomax <- function(loadings, gamma, normalize, eps, maxit)
{
	frame.attr("name.caller") <- T
	L <- .mv.loadings(loadings)
	if(!.one.number(gamma)) stop("gamma must be one number")
	if(length(normalize) != 1 || !(is.logical(normalize) || is.numeric(normalize)) || is.na(normalize))
		stop("normalize must be TRUE or FALSE")
	if(!.one.number(eps)) stop("eps must be one number")
	if(!.one.count(maxit)) stop("maxit must be one whole number, 0 or more")
	z <- .C("S_orthomax",
		as.integer(nrow(L)),
		as.integer(ncol(L)),
		loadings = L,
		as.double(gamma),
		as.double(eps),
		as.integer(normalize),
		sweeps = as.integer(maxit))
	list(loadings = matrix(z$loadings, nrow(L)), sweeps = z$sweeps)
}


# Oblique rotation minimising k1 sum r_i + k2 sum r_i^2 + k3 sum c_j^2 +
# k4 sum L^4 (r_i, c_j the row and column sums of squares); the default
# coefficients give the Crawford-Ferguson criterion with parameter kappa
# (kappa 0 quartimin).  Phi: starting factor correlations; Tmat: starting
# transformation.  Returns the loadings, Phi, Tmat and the number of sweeps
# that did not end the iteration.
crawford.ferguson <- function(loadings, kappa = 0, coef = c(0, 1 - kappa, kappa, -1),
	Phi = NULL, Tmat = NULL, normalize = F, eps = 1e-6, maxit = 500)
	.crawford.ferguson(loadings, kappa, coef, missing(coef), Phi, Tmat, normalize, eps, maxit)
quartimin <- function(loadings, normalize = F, eps = 1e-6, maxit = 500)
	.crawford.ferguson(loadings, 0, c(0, 1, 0, -1), T, NULL, NULL, normalize, eps, maxit)
# (the work of crawford.ferguson and quartimin, whose call its errors name;
# default.coef: whether coef is the one kappa gives)
.crawford.ferguson <- function(loadings, kappa, coef, default.coef, Phi, Tmat, normalize, eps, maxit)
{
	frame.attr("name.caller") <- T
	L <- .mv.loadings(loadings)
	m <- ncol(L)
	if(is.null(Phi)) Phi <- .mv.identity(m)
	if(is.null(Tmat)) Tmat <- .mv.identity(m)
	if(length(Phi) != m * m || length(Tmat) != m * m)
		stop("Phi and Tmat must be square with one row per factor")
	if(!(is.numeric(Phi) || is.logical(Phi)) || !(is.numeric(Tmat) || is.logical(Tmat)) || anyMissing(Phi) || anyMissing(Tmat) ||
	   any(abs(Phi) == Inf) || any(abs(Tmat) == Inf))
		stop("Phi and Tmat must be numbers, none missing or infinite")
	if(default.coef && !.one.number(kappa)) stop("kappa must be one number")
	if(length(coef) != 4 || !is.numeric(coef) || any(is.na(coef)) || any(abs(coef) == Inf))
		stop("coef must hold four coefficients")
	if(length(normalize) != 1 || !(is.logical(normalize) || is.numeric(normalize)) || is.na(normalize))
		stop("normalize must be TRUE or FALSE")
	if(!.one.number(eps)) stop("eps must be one number")
	if(!.one.count(maxit)) stop("maxit must be one whole number, 0 or more")
	z <- .C("S_crawFerg",
		as.integer(nrow(L)),
		as.integer(m),
		loadings = L,
		Phi = as.double(Phi),
		Tmat = as.double(Tmat),
		as.double(coef),
		as.double(eps),
		as.integer(normalize),
		sweeps = as.integer(maxit))
	list(loadings = matrix(z$loadings, nrow(L)), Phi = matrix(z$Phi, m), Tmat = matrix(z$Tmat, m),
		sweeps = z$sweeps)
}


# Common principal components: one orthogonal B that makes the matrices of
# covs (a list, or a p by p by k array) nearly diagonal together, with
# weights n.  method "G": angles by the G iteration; "closed": closed-form
# angles.  status 0 converged, 1 not converged within maxit further sweeps,
# 2 a rotated diagonal element was not positive.
common.pc <- function(covs, n, B = NULL, method = "G", epsF = 1e-10, epsG = 1e-10, maxit = 30)
{
	s <- .mv.stack(covs)
	p <- s$p
	k <- s$k
	if(length(n) != k || !is.numeric(n) || any(is.na(n)) || any(abs(n) == Inf))
		stop("n must hold one weight per matrix")
	if(!.one.number(epsF)) stop("epsF must be one number")
	if(!.one.number(epsG)) stop("epsG must be one number")
	if(!.one.count(maxit)) stop("maxit must be one whole number, 0 or more")
	if(is.null(B)) B <- .mv.identity(p)
	if(length(B) != p * p) stop("B must be p by p")
	useG <- match(method, c("closed", "G")) - 1
	if(length(useG) != 1 || is.na(useG)) stop("method must be \"G\" or \"closed\"")
	z <- .C("falg",
		A = s$values,
		as.double(n),
		B = as.double(B),
		change = as.double(epsF),
		as.double(epsG),
		as.integer(useG),
		as.integer(p),
		as.integer(k),
		sweeps = as.integer(maxit),
		status = integer(1))
	list(B = matrix(z$B, p), diagonalized = array(z$A, c(p, p, k)), change = z$change,
		sweeps = z$sweeps, status = z$status)
}

# The equal-correlation ("ecm": group j has D_j Sigma D_j) and proportional
# ("pcm": group j has rho_j^2 Sigma) models for the covariance matrices of k
# groups with sample sizes n.  status bits: 1 not converged, 2 stopped by the
# likelihood test, 8 numerical failure.
.mv.covmodel <- function(routine, covs, n, start, tol, maxit)
{
	# (its errors are the caller's: they name the call typed)
	frame.attr("name.caller") <- T
	s <- .mv.stack(covs)
	p <- s$p
	k <- s$k
	if(length(n) != k || any(is.na(n)) || any(n < 0)) stop("n must hold one size per group")
	if(length(maxit) != 1 || is.na(maxit) || maxit < 0) stop("maxit must be a count")
	if(!.one.number(tol)) stop("tol must be one number")
	# When the size-weighted sum of the matrices is singular, every matrix
	# leaves out one direction and the likelihood grows without bound as
	# Sigma shrinks along it: there is no fit to find.  (No weight at all
	# is the routine's numerical failure, status 8.)
	pooled <- matrix(0, p, p)
	for(j in 1:k) pooled <- pooled + n[j] * matrix(s$values[(j - 1) * p * p + 1:(p * p)], p)
	ev <- eigen(pooled, symmetric = T, only.values = T)$values
	if(sum(n) > 0 && !(min(ev) > p * 2.220446e-16 * max(abs(ev))))
		stop("the covariance matrices are singular in a common direction: the model has no fit")
	if(is.null(start)) start <- .mv.identity(p)
	else start <- solve(.mv.square(start, "start"))
	if(length(start) != p * p) stop("start must be p by p")
	ns <- if(routine == "ecm") k * p else k
	z <- .C(routine,
		s$values,
		as.integer(p),
		as.integer(k),
		as.integer(n),
		iterations = as.integer(maxit),
		as.double(tol),
		inverse = as.double(start),
		scales = double(ns),
		logdet = double(1),
		Sigma = double(p * p),
		double(p * p),
		rank = integer(1),
		loglik = double(1),
		status = as.integer(routine == "pcm"))
	if(maxit > 0 && z$status < 4 && z$rank < p)
		stop(paste("the fitted Sigma is singular (rank", z$rank, "of", p, "): the model has no fit"))
	scales <- if(routine == "ecm") matrix(z$scales, k) else z$scales
	list(Sigma = matrix(z$Sigma, p), inverse = matrix(z$inverse, p), scales = scales,
		logdet = z$logdet, rank = z$rank, loglik = z$loglik, iterations = z$iterations,
		status = z$status)
}

cov.ecm <- function(covs, n, start = NULL, tol = 1e-8, maxit = 500)
	.mv.covmodel("ecm", covs, n, start, tol, maxit)

cov.pcm <- function(covs, n, start = NULL, tol = 1e-8, maxit = 500)
	.mv.covmodel("pcm", covs, n, start, tol, maxit)

# Plane coordinates from x and y, or from a two-column x.
.mv.xy <- function(x, y)
{
	# (its errors are the caller's: they name the call typed)
	frame.attr("name.caller") <- T
	if(is.null(y)) {
		x <- as.matrix(x)
		if(ncol(x) != 2) stop("give x and y, or a matrix with two columns")
		y <- x[, 2]
		x <- x[, 1]
	}
	if(!is.numeric(x) || !is.numeric(y)) stop("the coordinates must be numeric")
	if(length(x) != length(y)) stop("x and y must have the same length")
	if(any(is.na(x)) || any(is.na(y))) stop("missing values in the coordinates")
	if(any(abs(x) == Inf) || any(abs(y) == Inf)) stop("infinite values in the coordinates")
	list(x = as.double(x), y = as.double(y))
}

# Indices of the points on the convex hull, in order around it.  keep = T
# also lists points on hull edges and repeats of hull vertices.  When every
# point lies on one line the result is empty.
chull <- function(x, y = NULL, keep = F, eps = 1e-8)
{
	d <- .mv.xy(x, y)
	n <- length(d$x)
	if(length(keep) != 1 || !(is.logical(keep) || is.numeric(keep)) || is.na(keep))
		stop("keep must be TRUE or FALSE")
	if(!.one.number(eps)) stop("eps must be one number")
	z <- .C("dchull_",
		d$x,
		d$y,
		as.integer(n),
		double(n),
		integer(n),
		integer(n),
		hull = integer(n),
		as.integer(keep),
		as.double(eps),
		nh = integer(1),
		collinear = integer(1))
	if(z$collinear) integer(0) else z$hull[seq(length = z$nh)]
}

# Convex hull peeling: layer of every point, the points in peeling order and
# the number of points of each layer.  After maxpeel hulls the remaining
# points form one more layer.
chull.peel <- function(x, y = NULL, maxpeel = NULL, eps = 1e-8)
{
	d <- .mv.xy(x, y)
	n <- length(d$x)
	if(is.null(maxpeel)) maxpeel <- n
	if(!.one.count(maxpeel)) stop("maxpeel must be a count")
	if(!.one.number(eps)) stop("eps must be one number")
	z <- .C("dchpeel_",
		d$x,
		d$y,
		as.integer(n),
		as.integer(maxpeel),
		layer = integer(n),
		order = integer(n),
		count = integer(maxpeel + 1),
		nlayer = integer(1),
		integer(n),
		double(n),
		integer(n),
		integer(n),
		integer(n),
		as.double(eps))
	list(layer = z$layer, order = z$order, count = z$count[seq(length = z$nlayer)])
}
