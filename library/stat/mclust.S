# Model-based hierarchical clustering: merges n singletons n - 1 times under
# a Gaussian model (codes 1 to 6, optionally with a noise component) or a
# classical linkage (codes 7 to 11).  Returns the merge pairs (column s the
# smaller and larger cluster name of step s), the union sizes and the
# criterion values.
mhclust <- function(x, model = 1, noise = F, scale = 0, shape = 1, digits = 6, c = 0)
{
	x <- as.matrix(x)
	n <- nrow(x)
	p <- ncol(x)
	if(n < 2) stop("need at least two observations")
	if(any(is.na(x)) || any(abs(x) == Inf)) stop("clustering data must be finite")
	model <- as.integer(model)
	lwork <- n * n + 3 * n + p * p + 4 * p + n * (2 * p + p * (p + 1) + 6) + 1
	z <- .Fortran("mclust", x = as.single(x), as.integer(n), as.integer(n), as.integer(p),
		as.integer(rep(digits, length = p)), scale = as.single(rep(scale, length = p)),
		shape = as.single(rep(shape, length = p)), model, noise = as.integer(noise),
		single(lwork), as.integer(lwork), info = integer(1), size = integer(n - 1),
		pairs = integer(2 * (n - 1)), crit = single(n - 1), as.single(c),
		as.single(1e-30), as.single(1e30), as.integer(1))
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
	x <- as.matrix(x)
	n <- nrow(x)
	p <- ncol(x)
	if(length(cls) != n) stop("need one label per observation")
	if(any(is.na(x)) || any(abs(x) == Inf)) stop("clustering data must be finite")
	g <- length(unique(cls))
	lwork <- 8 * g + 2 * n + g * p + g * (p * (p + 1))/2 + 5 * p + p * p + p * (p + 1) + 1
	z <- .Fortran("mreloc", x = as.single(x), as.integer(n), as.integer(n), as.integer(p),
		as.integer(rep(digits, length = p)), scale = as.single(rep(scale, length = p)),
		shape = as.single(rep(shape, length = p)), as.integer(model), as.integer(noise),
		cls = as.integer(cls), as.integer(m), single(lwork), as.integer(lwork),
		info = integer(1), as.single(c), as.single(1e-30), as.single(1e30), as.integer(1))
	if(z$info == 1) stop("work space too small for the relocation")
	if(z$info == 2) stop("singular value decomposition failed in the relocation")
	if(z$info == 3) stop("invalid sizes for the relocation")
	z$cls
}

# Merge pairs of mhclust to a merge tree (negative entries observations,
# positive entries earlier steps) and the dendrogram's leaf order.
mhtree <- function(merge)
{
	n <- ncol(merge) + 1
	z <- .Fortran("mtree", as.integer(n), tree = as.integer(merge), order = integer(n),
		integer(n))
	list(merge = matrix(z$tree, nrow = 2), order = z$order)
}

# Classification into g clusters from a merge tree of mhtree; each
# observation is labelled by the smallest observation index of its cluster.
mhclass <- function(tree, g)
{
	n <- ncol(tree) + 1
	.Fortran("mclass", as.integer(n), as.integer(g), as.integer(n), as.integer(tree),
		integer(n - 1), cls = integer(n))$cls
}
