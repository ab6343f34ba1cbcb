# Cluster analysis: dissimilarities, partitioning around medoids (also on
# samples of large data), fuzzy, monothetic, agglomerative and divisive
# clustering, the smallest ellipsoid around a set of points and k-means.
# Each function shapes its arguments, sizes every array from the data and
# calls its compiled routine by name.  Missing values (NA) in data are
# handed to the routines as a per-variable code that no present value takes.

# Data with missing values replaced by a code per variable: x, the codes
# (valmd) and the flags (jtmd, -1 for a variable with missing values).
.cluster.data <- function(x)
{
	x <- .cov.matrix(x)
	p <- ncol(x)
	valmd <- double(p)
	jtmd <- rep(1:1, p)
	for(j in seq(length = p)) {
		miss <- is.na(x[, j])
		if(any(miss)) {
			v <- x[!miss, j]
			valmd[j] <- if(length(v)) -1.1 * max(abs(v)) - 1 else -1
			x[miss, j] <- valmd[j]
			jtmd[j] <- -1:-1
		}
	}
	list(x = x, valmd = valmd, jtmd = jtmd)
}

.cluster.metric <- function(metric)
{
	code <- if(.one.text(metric)) match(metric, c("euclidean", "manhattan")) else NA
	if(length(code) != 1 || is.na(code)) { frame.attr("name.caller") <- T; stop("metric must be \"euclidean\" or \"manhattan\"") }
	as.integer(code)
}

# The pairs (i, j), i < j, of a square dissimilarity matrix in the order
# (1,2), (1,3), (2,3), (1,4), ... (byrow = F) or (1,2), (1,3), ..., (1,n),
# (2,3), ... (byrow = T).  The positions are worked out at once, a run of
# consecutive ones per column: column j's rows 1..j - 1 (byrow = F), or
# column k's rows k + 1..n (byrow = T).  (Gathered column by column they
# took time of the cube of n: 3000 objects took seconds, 10^4 minutes.)
.cluster.pack <- function(d, byrow = F)
{
	d <- .cov.matrix(d)
	n <- nrow(d)
	if(n < 2) return(d[integer(0)])
	k <- 1:(n - 1)
	# run k holds len[k] pairs; the t-th pair of all, when in run k, lies
	# at t + shift[k] in d
	len <- if(byrow) n - k else k
	shift <- if(byrow) (k - 1) * n + k - cumsum(len) + len else k * n - cumsum(len) + len
	d[seq(length = sum(len)) + rep(shift, len)]
}

# A square dissimilarity matrix from one, or from the packed pairs of daisy
# ((1,2), (1,3), (2,3), (1,4), ...) or of dist, whose result says so by its
# "Packing" attribute ((1,2), (1,3), ..., (1,n), (2,3), ...); a message
# saying what is wrong instead when it is neither.
.cluster.square <- function(d)
{
	if(length(dim(d)) == 2) {
		if(nrow(d) != ncol(d))
			return("dissimilarities must be a square matrix or the packed result of daisy or dist")
		return(.cov.matrix(d))
	}
	len <- length(d)
	n <- round((1 + sqrt(1 + 8 * len)) / 2)
	if(n * (n - 1) / 2 != len)
		return(paste("dissimilarities must be a square matrix or the packed result of daisy or",
			"dist:", len, "values are not n(n - 1)/2 for any n"))
	i <- rep(1:n, n)
	j <- rep(1:n, rep(n, n))
	lower <- identical(attr(d, "Packing"), "lower")
	m <- matrix(0, n, n)
	m[if(lower) i > j else i < j] <- as.double(d)
	m + t(m)
}

# Dissimilarities of the rows of x, in the order (1,2), (1,3), (2,3), ...
# type: NULL for interval-scaled variables, else one letter per variable:
# "A" asymmetric binary, "S" symmetric binary, "N" nominal, "I" numeric.
daisy <- function(x, metric = "euclidean", type = NULL)
{
	d <- .cluster.input(x, F)
	if(is.character(d)) stop(d)
	n <- nrow(d$x)
	p <- ncol(d$x)
	if(is.null(type)) {
		jdat <- "2"
		vtype <- paste(rep("I", p), collapse = "")
	}
	else {
		if(length(type) != p) stop("type must give one letter per variable")
		jdat <- "1"
		vtype <- paste(type, collapse = "")
	}
	if(n < 2) return(double(0))	# no pairs
	z <- .Fortran("daisy", as.integer(n), as.integer(p), d$x, d$valmd, d$jtmd, jdat, vtype,
		.cluster.metric(metric), disv = double(n * (n - 1) / 2 + 1))
	d <- z$disv[-1]
	# the routine marks a pair with no variable usable in both by -1
	none <- d < 0
	if(any(none)) {
		d[none] <- NA
		warning(if(sum(none) == 1)
			"a pair of objects has no variable with values present in both: its dissimilarity is NA"
		else paste(sum(none), "pairs of objects have no variable with values present in",
			"both: their dissimilarities are NA"))
	}
	d
}

# The arguments of a clustering routine: either data (diss false) or
# dissimilarities, square or packed; or a message saying what is wrong with
# them, for the caller to stop with.  With overflow true, data whose
# dissimilarities could overflow are refused (the bound covers the
# rescaling of pairs with missing values).
.cluster.input <- function(x, diss, byrow = F, metric = "euclidean", overflow = F)
{
	frame.attr("name.caller") <- T
	if(!.one.flag(diss)) stop("diss must be TRUE or FALSE")
	if(!diss && !.cluster.kind(x))
		stop("x must be a numeric matrix, one row per object (or dissimilarities, with diss = T)")
	if(diss) {
		x <- .cluster.square(x)
		if(is.character(x)) return(x)
		if(any(is.na(x))) return("missing dissimilarities are not allowed")
		if(any(abs(x) == Inf)) return("infinite dissimilarities are not allowed")
		d <- .cluster.pack(x, byrow)
		return(list(n = nrow(x), p = 1:1, x = 0.0, dys = d, jdyss = 1:1, valmd = 0.0, jtmd = 0:0))
	}
	x <- .cov.matrix(x)
	if(ncol(x) < 1) return("there are no variables")
	if(any(abs(x) == Inf, na.rm = T)) return("infinite values are not allowed")
	if(overflow && nrow(x) > 0) {
		r <- double(ncol(x))
		for(j in seq(along = r)) {
			v <- x[!is.na(x[, j]), j]
			if(length(v)) r[j] <- max(v) - min(v)
		}
		b <- if(.cluster.metric(metric) == 1) sum(r^2) else sum(r)
		if(any(is.na(x))) b <- b * ncol(x)
		if(!(b < Inf)) return("values too large: their dissimilarities overflow")
	}
	d <- .cluster.data(x)
	n <- nrow(d$x)
	list(n = n, p = ncol(d$x), x = d$x, dys = double(n * (n - 1) / 2), jdyss = 0:0,
		valmd = d$valmd, jtmd = d$jtmd)
}

# Whether x can be read as a matrix of data, one row per object: numbers or
# logical values (texts too, when text is true, read as numbers), in a
# vector or a matrix but not an array of more extents.
.cluster.kind <- function(x, text = F)
	(mode(x) == "numeric" || mode(x) == "logical" || (text && mode(x) == "character")) &&
	length(dim(x)) <= 2

.cluster.nocommon <- function() "some pair of objects has no variable with values present in both"

# Partitioning around k medoids.  The separations start as NA: a single
# cluster keeps it, having no non-member to be separated from.
pam <- function(x, k, diss = F, metric = "euclidean")
{
	a <- .cluster.input(x, diss, metric = metric, overflow = T)
	if(is.character(a)) stop(a)
	n <- a$n
	if(mode(k) != "numeric" && mode(k) != "logical" && mode(k) != "character") k <- NA
	k <- as.integer(k)
	if(length(k) != 1 || is.na(k) || k < 1 || k > n)
		stop(paste("the number of clusters (", paste(k, collapse = ", "),
			") must lie between 1 and the number of objects (", n, ")", sep = ""))
	z <- .Fortran("pam", as.integer(n), a$p, k, a$x, dys = c(0, a$dys), jdyss = a$jdyss,
		a$valmd, a$jtmd, .cluster.metric(metric), integer(n), integer(n), integer(n),
		double(n), double(n), avg = double(n), as.double(rep(NA, k)), ttsyl = double(1),
		med = integer(k), obj = double(2), clustering = integer(n), clusinf = double(k * 5),
		silinfo = double(n * 4), isolation = integer(k), NAOK = T, specialsok = T)
	if(z$jdyss == -1) stop(.cluster.nocommon())
	r <- list(medoids = z$med, clustering = z$clustering, objective = z$obj,
		clusinfo = matrix(z$clusinf, k, 5), isolation = z$isolation)
	if(k > 1 && k < n) r$silinfo <- list(widths = matrix(z$silinfo, n, 4),
		clus.avg.widths = z$avg[1:k], avg.width = z$ttsyl)
	r
}

# Clustering of large data: medoids searched on samples of sampsize rows.
clara <- function(x, k, samples = 5, sampsize = min(nrow(x), 40 + 2 * k), metric = "euclidean")
{
	d <- .cluster.input(x, F, metric = metric, overflow = T)
	if(is.character(d)) stop(d)
	n <- nrow(d$x)
	p <- ncol(d$x)
	if(mode(k) != "numeric" && mode(k) != "logical" && mode(k) != "character") k <- NA
	k <- as.integer(k)
	ns <- as.integer(sampsize)
	if(length(k) != 1 || is.na(k) || k < 1 || k > n)
		stop(paste("the number of clusters (", paste(k, collapse = ", "),
			") must lie between 1 and the number of objects (", n, ")", sep = ""))
	if(length(ns) != 1 || is.na(ns) || ns <= k || ns > n)
		stop(paste("the sample size (", paste(ns, collapse = ", "),
			") must lie between the number of clusters plus one (", k + 1,
			") and the number of objects (", n, ")", sep = ""))
	mdata <- if(any(d$jtmd < 0)) 1:1 else 0:0
	z <- .Fortran("clara", as.integer(n), as.integer(p), k, x = as.double(t(d$x)),
		as.integer(samples), ns, double(ns * (ns - 1) / 2 + 1), mdata, d$valmd, d$jtmd,
		.cluster.metric(metric), integer(ns), integer(ns), sample = integer(ns), integer(k),
		medoids = integer(k), double(k), double(k), double(k), avdis = double(k),
		maxdis = double(k), ratdis = double(k), size = integer(k), obj = double(1),
		avsyl = double(k), ttsyl = double(1), silinfo = double(ns * 4), jstop = 0:0,
		double(ns), double(ns), double(ns), integer(ns), integer(ns), integer(ns),
		integer(ns), integer(k), integer(k))
	if(z$jstop == 1) stop("every sample had an object without a variable in common with the medoids")
	if(z$jstop == 2) stop("every sample had a pair of objects without a variable in common")
	if(z$jstop == 3) stop("no sample could be clustered")
	# the ratio of a cluster's radius to the distance from its medoid to the
	# nearest other medoid: none for a single cluster, nor when that distance
	# is 0 (the routine's -1)
	ratdis <- z$ratdis
	if(k == 1) ratdis <- NA
	else ratdis[ratdis < 0] <- NA
	info <- cbind(z$size, z$maxdis, z$avdis, ratdis)
	dimnames(info) <- NULL
	r <- list(sample = z$sample, medoids = z$medoids, clustering = z$x[(0:(n - 1)) * p + 1],
		objective = z$obj, clusinfo = info)
	if(k > 1) r$silinfo <- list(widths = matrix(z$silinfo, ns, 4), clus.avg.widths = z$avsyl,
		avg.width = z$ttsyl)
	r
}

# Fuzzy clustering into k clusters.
fanny <- function(x, k, diss = F, metric = "euclidean", tol = 1e-15)
{
	a <- .cluster.input(x, diss, byrow = T, metric = metric, overflow = T)
	if(is.character(a)) stop(a)
	if(!.one.number(tol)) stop("tol must be one number")
	n <- a$n
	if(mode(k) != "numeric" && mode(k) != "logical" && mode(k) != "character") k <- NA
	k <- as.integer(k)
	if(length(k) != 1 || is.na(k) || k < 2 || k > n - 1)
		stop(paste("the number of clusters (", paste(k, collapse = ", "),
			") must lie between 2 and the number of objects less one (", n - 1, ")", sep = ""))
	# objects all alike (every dissimilarity 0) have no best fuzzy partition
	alike <- if(diss) all(a$dys == 0) else {
		same <- T
		for(j in seq(length = a$p)) {
			v <- a$x[, j]
			if(a$jtmd[j] < 0) v <- v[v != a$valmd[j]]
			if(length(v) && any(v != v[1])) same <- F
		}
		same
	}
	if(alike) stop("every dissimilarity is zero: the objects cannot be told apart")
	z <- .Fortran("fanny", as.integer(n), a$p, k, a$x, a$dys, jdyss = a$jdyss, a$valmd,
		a$jtmd, .cluster.metric(metric), integer(n), integer(n), integer(n), double(n),
		membership = double(n * k), double(n * k), avsyl = double(k), integer(k), double(k),
		double(k), double(n), ttsyl = double(1), coeff = double(1), normalized = double(1),
		obj = double(2), clustering = integer(n), silinfo = double(n * 4), as.double(tol))
	if(z$jdyss == -1) stop(.cluster.nocommon())
	r <- list(membership = matrix(z$membership, n, k), coeff = c(z$coeff, z$normalized),
		objective = z$obj[2], iterations = z$obj[1], clustering = z$clustering)
	nc <- max(z$clustering)
	if(nc > 1 && nc < n) r$silinfo <- list(widths = matrix(z$silinfo, n, 4),
		clus.avg.widths = z$avsyl[1:nc], avg.width = z$ttsyl)
	r
}

# Monothetic clustering of binary data (0, 1 and NA).
mona <- function(x)
{
	if(!.cluster.kind(x, T)) stop("x must be a matrix of binary data (0, 1 or NA), one row per object")
	x <- .cov.matrix(x)
	n <- nrow(x)
	p <- ncol(x)
	if(n < 2 || p < 1) stop("mona needs at least two objects and one variable")
	if(any(!is.na(x) & x != 0 & x != 1)) stop("mona needs binary data: 0, 1 or NA")
	s <- substring(as.character(x), 1, 1)
	s[is.na(x)] <- "9"
	z <- .Fortran("mona", as.integer(n), as.integer(p), data = paste(s, collapse = ""),
		err = 0:0, step = integer(n), order = integer(n), integer(n), variable = integer(n),
		nmissing = integer(p))
	if(z$err != 0) stop(switch(z$err,
		"an object has all values missing",
		"a variable has at least half of its values missing",
		"a variable takes a single value among its present values",
		"every variable has missing values"))
	filled <- matrix(as.double(substring(z$data, 1:(n * p), 1:(n * p))), n, p)
	list(data = filled, order = z$order, variable = z$variable[-1], step = z$step[-1])
}

# Agglomerative (agnes) and divisive (diana) hierarchical clustering of the
# objects described by a (from .cluster.input); a message when some pair of
# objects has no variable in common.
.cluster.twins <- function(a, metric, alg, method)
{
	frame.attr("name.caller") <- T
	n <- a$n
	len <- n * (n - 1) / 2 + 1
	z <- .Fortran("twins", as.integer(n), a$p, a$x, c(0, a$dys), double(len),
		jdyss = a$jdyss, a$valmd, a$jtmd, .cluster.metric(metric), as.integer(alg),
		as.integer(method), integer(n), order = integer(n), height = double(n),
		coef = double(1), merge = integer(2 * (n - 1)))
	if(z$jdyss == -1) return(.cluster.nocommon())
	list(order = z$order, height = z$height[-1], coef = z$coef, merge = matrix(z$merge, n - 1, 2))
}

agnes <- function(x, diss = F, metric = "euclidean", method = "average")
{
	code <- if(.one.text(method)) match(method, c("average", "single", "complete", "ward", "weighted")) else NA
	if(length(code) != 1 || is.na(code)) stop("unknown linkage method")
	a <- .cluster.input(x, diss)
	if(is.character(a)) stop(a)
	if(a$n < 2) stop(paste("a hierarchy needs at least two objects, not", a$n))
	if(any(a$dys < 0)) stop("dissimilarities must not be negative")
	r <- .cluster.twins(a, metric, 1, code)
	if(is.character(r)) stop(r)
	r
}

diana <- function(x, diss = F, metric = "euclidean")
{
	a <- .cluster.input(x, diss)
	if(is.character(a)) stop(a)
	if(a$n < 2) stop(paste("a hierarchy needs at least two objects, not", a$n))
	if(any(a$dys < 0)) stop("dissimilarities must not be negative")
	r <- .cluster.twins(a, metric, 2, 1)
	if(is.character(r)) stop(r)
	r
}

# The smallest ellipsoid containing the rows of x: weights of the points,
# their distances, the centre and the matrix of the ellipsoid
# (x - center)' solve(cov) (x - center) <= d2.  The routine's iteration
# stops after 5000 passes, a limit it takes no argument for, so there is no
# maxit to set.
ellipsoidhull <- function(x, tol = 0.01)
{
	if(!.cluster.kind(x, T)) stop("x must be a numeric matrix, one row per point")
	x <- .cov.matrix(x)
	n <- nrow(x)
	p <- ncol(x)
	if(!.one.number(tol)) stop("tol must be one number")
	if(any(is.na(x))) stop("missing values are not allowed")
	if(any(abs(x) == Inf)) stop("infinite values are not allowed")
	if(!(sum(x^2) < Inf)) stop("values too large: their squares overflow")
	# points spanning fewer than p dimensions have no ellipsoid of volume > 0
	if(p < 1 || n <= p || qr(x - matrix(rep(colMeans(x), rep(n, p)), n, p))$rank < p)
		stop("the points lie in a lower-dimensional subspace")
	if(p == 1) {
		# One variable: the weights' multiplicative update swings between the
		# two ends without settling, while the answer is plain: the interval
		# from the smallest to the largest value, half the weight at each
		w <- double(n)
		lo <- match(min(x), x)
		hi <- match(max(x), x)
		w[lo] <- 0.5
		w[hi] <- 0.5
		center <- (x[lo] + x[hi]) / 2
		return(list(center = center, cov = matrix((x[hi] - x[lo])^2 / 4, 1, 1), d2 = 1, prob = w,
			ierr = 0:0))
	}
	z <- .Fortran("tovanclusterspannel", as.integer(n), as.integer(p), cbind(1, x),
		as.double(tol), d = double(n), double((p + 1)^2), double(p), double(p),
		prob = double(n), double(p + 1), ierr = 0:0)
	if(z$ierr == 2) stop("the points lie in a lower-dimensional subspace")
	if(z$ierr == 4) stop("a variable is constant: the points lie in a lower-dimensional subspace")
	if(z$ierr == 3) warning("the ellipsoid iteration did not converge in 5000 passes")
	w <- z$prob
	center <- colSums(w * x)
	xc <- x - matrix(rep(center, rep(n, p)), n, p)
	cov <- t(xc) %*% (w * xc)
	list(center = center, cov = cov, d2 = max(((xc %*% solve(cov)) * xc) %*% rep(1, p)),
		prob = w, ierr = z$ierr)
}

# Codes of the rows of x: equal codes exactly for equal rows.
.cluster.rowcodes <- function(x)
{
	key <- match(x[, 1], x[, 1])
	for(j in seq(length = ncol(x) - 1) + 1)
		key <- match(paste(key, match(x[, j], x[, j])), paste(key, match(x[, j], x[, j])))
	key
}

# k-means clustering from the given centres (a k by p matrix), or from k
# distinct rows of x drawn at random.
kmeans <- function(x, centers, iter.max = 10)
{
	if(!is.numeric(x) && !is.logical(x)) stop("x must be numeric")
	if(length(dim(x)) > 2) stop("x must be a numeric matrix, one row per object")
	if((!is.numeric(centers) && !is.logical(centers)) || length(dim(centers)) > 2)
		stop("centers must be a number of clusters or a matrix of initial centers")
	if(length(iter.max) != 1 || !is.numeric(iter.max) || is.na(iter.max))
		stop("iter.max must be one number of iterations")
	x <- .cov.matrix(x)
	m <- nrow(x)
	n <- ncol(x)
	if(any(is.na(x) | abs(x) == Inf) || any(is.na(centers) | abs(centers) == Inf))
		stop("missing or infinite values are not allowed in x or centers")
	if(length(centers) == 1) {
		if(centers != round(centers)) stop("the number of centers must be a whole number")
		if(centers < 2 || centers >= m)
			stop("the number of centers must lie between 2 and nrow(x) - 1")
		k <- centers
		centers <- x[sample(m, k), , drop = F]
		# rows drawn twice (or equal rows) would leave a cluster empty:
		# draw among the distinct rows instead
		if(any(duplicated(.cluster.rowcodes(centers)))) {
			u <- which(!duplicated(.cluster.rowcodes(x)))
			if(length(u) < k) stop(paste("more centers than distinct rows of x:", k, "centers,",
				length(u), "distinct rows"))
			centers <- x[u[sample(length(u), k)], , drop = F]
		}
	}
	centers <- .cov.matrix(centers)
	if(ncol(centers) != n) stop("centers must have as many columns as x")
	k <- nrow(centers)
	if(k < 2 || k >= m) stop("the number of centers must lie between 2 and nrow(x) - 1")
	# distances are formed in single precision: data far from unit size are
	# scaled by a power of 2 (exactly) for the fit and scaled back after
	scale <- 1
	big <- max(abs(x), abs(centers))
	if(big > 2^60 || (big > 0 && big < 2^-60)) {
		scale <- 2^round(log(big, 2))
		x <- x / scale
		centers <- centers / scale
	}
	z <- .Fortran("kmns", x, as.integer(m), as.integer(n), centers = centers, as.integer(k),
		cluster = integer(m), integer(m), size = integer(k), double(k), double(k), integer(k),
		double(m), integer(k), integer(k), as.integer(iter.max), withinss = double(k),
		ifault = 0:0)
	if(z$ifault == 1) stop("a cluster is empty after the first assignment: choose other centers")
	if(z$ifault == 3) stop("the number of centers must lie between 2 and nrow(x) - 1")
	if(z$ifault == 2) warning("k-means did not converge in iter.max iterations")
	list(cluster = z$cluster, centers = matrix(z$centers, k, n) * scale,
		withinss = z$withinss * scale^2, size = z$size)
}
