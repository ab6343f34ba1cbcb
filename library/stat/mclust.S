# Model-based hierarchical clustering: merges n singletons n - 1 times under
# a Gaussian model (codes 1 to 6, optionally with a noise component) or a
# classical linkage (codes 7 to 11).  Returns the merge pairs (column s the
# smaller and larger cluster name of step s), the union sizes and the
# criterion values.
mhclust <- function(x, model = 1, noise = F, scale = 0, shape = 1, digits = 6, c = 0)
{
	bad <- .mh.args(x, model, noise, scale, shape, digits, c)
	if(length(bad)) stop(bad)
	x <- as.matrix(x)
	n <- nrow(x)
	p <- ncol(x)
	if(n < 2) stop("need at least two observations")
	if(any(is.na(x)) || any(abs(x) == Inf)) stop("clustering data must be finite")
	bad <- .mh.range(x, scale)
	if(length(bad)) stop(bad)
	model <- as.integer(model)
	# the noise is spread uniformly over the data's bounding box, which
	# has no volume when a variable does not vary (codes 8 to 11 have no
	# noise; a code outside 1 to 11 runs model 1)
	if(length(noise) && noise > 0 && (model < 1 || model > 11 || model <= 7))
		for(j in seq(length = p)) if(min(x[, j]) == max(x[, j]))
			stop("with noise every variable must vary: the data's bounding box has no volume")
	lwork <- n * n + 3 * n + p * p + 4 * p + n * (2 * p + p * (p + 1) + 6) + 1
	z <- .Fortran("mclust", x = as.single(x), as.integer(n), as.integer(n), as.integer(p),
		as.integer(rep(digits, length = p)), scale = as.single(rep(scale, length = p)),
		shape = as.single(rep(shape, length = p)), model, noise = as.integer(noise),
		single(lwork), as.integer(lwork), info = integer(1), size = integer(n - 1),
		pairs = integer(2 * (n - 1)), crit = single(n - 1), as.single(c),
		as.single(1e-30), as.single(.mh.big), as.integer(1))
	if(z$info == 1) stop("work space too small for the clustering")
	if(z$info == 2) stop("singular value decomposition failed in the clustering")
	if(z$info == 3) stop("invalid sizes for the clustering")
	if(z$info == 4) stop("clustering criterion not finite")
	list(merge = matrix(z$pairs, nrow = 2), size = z$size, crit = z$crit,
		scale = z$scale, shape = z$shape, noise = z$noise)
}

# Relocation of a classification: observations are moved one at a time
# between the clusters of cls (any integer labels) while that lowers the
# criterion of the model (codes 1 to 6, optionally with noise), for at most
# m proposals, m accepted moves or m rejections in a row.  Returns the new
# classification with the same labels.
mhreloc <- function(x, cls, model = 1, noise = F, m = 100, scale = 0, shape = 1, digits = 6,
	c = 0)
{
	bad <- .mh.args(x, model, noise, scale, shape, digits, c)
	if(length(bad)) stop(bad)
	if(!.one.count(m)) stop("m must be one number of proposals")
	x <- as.matrix(x)
	n <- nrow(x)
	p <- ncol(x)
	if(n < 1) stop("need at least one observation")
	if(length(cls) != n) stop("need one label per observation")
	if(any(is.na(cls))) stop("every observation needs a label: cls has missing values")
	if(any(is.na(x)) || any(abs(x) == Inf)) stop("clustering data must be finite")
	bad <- .mh.range(x, scale)
	if(length(bad)) stop(bad)
	model <- as.integer(model)
	if(noise > 0)
		for(j in seq(length = p)) if(min(x[, j]) == max(x[, j]))
			stop("with noise every variable must vary: the data's bounding box has no volume")
	# the routine takes whole-number labels: the labels as given are
	# numbered in order of first appearance (which is the routine's own
	# order of the clusters) and given back after
	labels <- unique(cls)
	g <- length(labels)
	lwork <- 8 * g + 2 * n + g * p + g * (p * (p + 1))/2 + 5 * p + p * p + p * (p + 1) + 1
	z <- .Fortran("mreloc", x = as.single(x), as.integer(n), as.integer(n), as.integer(p),
		as.integer(rep(digits, length = p)), scale = as.single(rep(scale, length = p)),
		shape = as.single(rep(shape, length = p)), model, as.integer(noise),
		cls = match(cls, labels), as.integer(m), single(lwork),
		as.integer(lwork), info = integer(1), as.single(c), as.single(1e-30), as.single(.mh.big),
		as.integer(1))
	if(z$info == 1) stop("work space too small for the relocation")
	if(z$info == 2) stop("singular value decomposition failed in the relocation")
	if(z$info == 3) stop("invalid sizes for the relocation")
	labels[z$cls]
}

# What is wrong with the arguments shared by mhclust and mhreloc, for the
# caller to stop with (NULL when they are what the routines can take).
.mh.args <- function(x, model, noise, scale, shape, digits, c)
{
	# (as.matrix's refusal of x is the caller's: it names the call typed)
	frame.attr("name.caller") <- T
	# as.matrix would string an array of more extents out into one column
	if(length(dim(x)) > 2) return("x must be a numeric matrix, one row per observation")
	x <- as.matrix(x)
	if(!is.numeric(x) && !is.logical(x)) return("x must be numeric")
	one <- function(v) length(v) == 1 && (is.numeric(v) || is.logical(v)) && !is.na(v)
	if(!one(model) || model != round(model)) return("model must be one whole-number model code")
	if(!one(noise)) return("noise must be T or F")
	if(!one(c) || abs(c) == Inf) return("c must be one finite number")
	# the routines take c, scale and shape in single precision
	if(abs(c) > .mh.big) return("c must lie within single precision (3.4e38 at most in size)")
	for(a in list(list("scale", scale), list("shape", shape), list("digits", digits))) {
		v <- a[[2]]
		if(length(v) < 1 || !is.numeric(v) || any(is.na(v)) || any(abs(v) == Inf))
			return(paste(a[[1]], "must be finite numbers, one or one per variable"))
		if(a[[1]] != "digits" && any(abs(v) > .mh.big))
			return(paste(a[[1]], "must lie within single precision (3.4e38 at most in size)"))
	}
	NULL
}

# Merge pairs of mhclust to a merge tree (negative entries observations,
# positive entries earlier steps) and the dendrogram's leaf order.  Each
# pair must name two clusters not yet merged (a name stands for the cluster
# last formed with it), so that the steps form one tree.
mhtree <- function(merge)
{
	if(length(dim(merge)) != 2 || nrow(merge) != 2 || ncol(merge) < 1 || !is.numeric(merge) ||
		any(is.na(merge)))
		stop("merge must be a matrix of two rows of cluster names, one column per step")
	n <- ncol(merge) + 1
	last <- integer(n)
	used <- logical(n - 1)
	for(s in 1:(n - 1)) {
		a <- merge[1, s]
		b <- merge[2, s]
		if(a < 1 || a > n || b < 1 || b > n || a != round(a) || b != round(b))
			stop("merge must name the clusters by observation numbers from 1 to ncol(merge) + 1")
		if(a == b || (last[a] > 0 && last[a] == last[b]) || (last[a] > 0 && used[last[a]]) ||
			(last[b] > 0 && used[last[b]]))
			stop(paste("step", s, "of merge does not join two clusters not yet merged"))
		if(last[a] > 0) used[last[a]] <- T
		if(last[b] > 0) used[last[b]] <- T
		last[a] <- last[b] <- s
	}
	z <- .Fortran("mtree", as.integer(n), tree = as.integer(merge), order = integer(n),
		integer(n))
	list(merge = matrix(z$tree, nrow = 2), order = z$order)
}

# Classification into g clusters from a merge tree of mhtree; each
# observation is labelled by the smallest observation index of its cluster.
# The tree must be one: an entry -e is observation e, an entry t > 0 the
# cluster of an earlier step t, and each of them is joined once.
mhclass <- function(tree, g)
{
	if(length(dim(tree)) != 2 || nrow(tree) != 2 || ncol(tree) < 1 || !is.numeric(tree) ||
		any(is.na(tree)))
		stop("tree must be a merge tree of mhtree: a matrix of two rows, one column per step")
	n <- ncol(tree) + 1
	if(!is.numeric(g) || length(g) != 1 || is.na(g) || g != round(g) || g < 1 || g > n)
		stop(paste("g must be one whole number of clusters from 1 to", n))
	leaf <- logical(n)
	used <- logical(n - 1)
	for(s in 1:(n - 1)) for(e in tree[, s]) {
		if(e != round(e) || e == 0 || e < -n || e >= s || (e < 0 && leaf[-e]) || (e > 0 && used[e]))
			stop(paste("column", s, "of tree is not a step of a merge tree"))
		if(e < 0) leaf[-e] <- T else used[e] <- T
	}
	# (the routine leaves a cut into n clusters, no step applied, unlabelled)
	if(g == n) return(1:n)
	.Fortran("mclass", as.integer(n), as.integer(g), as.integer(n), as.integer(tree),
		integer(n - 1), cls = integer(n))$cls
}

# The largest single-precision value, where the routines' searches for the
# smallest pair value start (a smaller start would pass over larger pairs).
.mh.big <- 2^128 - 2^104

# The routines work in single precision: sums of squares of the data (as
# scaled) about any mean must not overflow it, and differences it resolves (7 digits of
# the largest range) must not square below its smallest normal value,
# where every pair would tie at 0.  A message when the data lie outside.
.mh.range <- function(x, scale)
{
	# the routines multiply the data by positive scale values given
	scale <- rep(scale, length = ncol(x))
	if(scale[1] <= 0 || min(scale) <= 0) scale[] <- 1
	r <- double(ncol(x))
	for(j in seq(along = r)) r[j] <- (max(x[, j]) - min(x[, j])) * scale[j]
	if(!(nrow(x) * sum(r^2) < 2^126))
		return("values too large for the clustering's single precision: rescale x")
	if(max(r) > 0 && max(r) < 2^-40)
		return("values too close together for the clustering's single precision: rescale x")
	NULL
}
