# Regression and classification trees: thin functions over the compiled
# routines grow, allsplits, predict, S_bwpred2, prune, shrink and post.
# Predictors come as a numeric matrix (one column per predictor); a factor
# predictor is given by its level codes 1..K with nlevels K for its column
# (0 marks a numeric column).  A classification response is given by class
# codes 1..nclass.  The compiled routines cannot see the lengths of the
# arrays they fill, so every output is allocated here at full size: a tree
# grown from m used observations has at most 2m - 1 rows.
# The checks report against the call of the tree function that makes them.
.tree.check <- function(ok, message)
{
	frame.attr("name.caller") <- T
	if(!ok) stop(message)
}
# x, y, weights, use and nlevels as numbers; the settings as one number each.
.tree.args <- function(x, y, weights, use, nlevels, nclass, mincut)
{
	frame.attr("name.caller") <- T
	if(!.tree.numbers(x)) stop("x must be numeric: a matrix with one column per predictor")
	if(!.tree.numbers(y)) stop("y must be numeric")
	if(!.tree.numbers(weights)) stop("weights must be numbers")
	if(!.tree.numbers(use)) stop("use must be numbers, 0 for an observation left out")
	if(!.tree.numbers(nlevels) || !.whole.in(nlevels, 0, Inf))
		stop("nlevels must be whole numbers, 0 or more")
	if(!.one.count(nclass)) stop("nclass must be one whole number, 0 or more")
	if(any(nlevels > 32)) stop("no factor predictor can have more than 32 levels")
	if(nclass > 128) stop("factor response cannot have more than 128 levels")
	if(nclass > 0 && !.whole.in(y[!is.na(y)], 1, nclass))
		stop(paste("class codes of the response must lie between 1 and", nclass))
	if(!.one.count(mincut, 1)) stop("mincut must be one whole number, 1 or more")
	invisible(T)
}
.tree.numbers <- function(v) mode(v) == "numeric" || mode(v) == "logical"
# Factor predictors hold level codes 1..K: other values would be counted in
# a node but belong to no side of its splits.
.tree.codes <- function(x, nlevels, n)
{
	frame.attr("name.caller") <- T
	for(j in seq(along = nlevels)) if(nlevels[j] > 0) {
		v <- as.double(x)[(j - 1) * n + seq(length = n)]
		v <- v[!is.na(v)]
		if(any(v < 1 | v > nlevels[j] | v != floor(v)))
			stop(paste("the codes of factor predictor", j, "must be whole numbers from 1 to",
				nlevels[j]))
	}
	invisible(NULL)
}
tree <- function(x, y, weights = rep(1, length(y)), use = rep(1, length(y)),
	nlevels = rep(0, nvar), nclass = 0, minsize = 10, mincut = 5, mindev = 0.01)
{
	n <- length(y)
	nvar <- if(is.null(dim(x))) 1 else ncol(x)
	.tree.args(x, y, weights, use, nlevels, nclass, mincut)
	if(!.one.count(minsize)) stop("minsize must be one whole number, 0 or more")
	if(!.one.number(mindev)) stop("mindev must be one number")
	.tree.check(length(x) == n * nvar, "x must have one row per observation")
	.tree.check(length(weights) == n, "weights must have one value per observation")
	.tree.check(length(use) == n, "use must have one value per observation")
	.tree.check(length(nlevels) == nvar, "nlevels must have one value per predictor")
	.tree.check(nclass >= 0, "nclass must not be negative")
	.tree.codes(x, nlevels, n)
	.tree.check(!any(weights < 0, na.rm = T), "weights must be non-negative")
	if(nclass == 0 && !any(is.na(weights)) && any(use != 0) && !any(weights[use != 0] > 0))
		stop("the weights of the observations in use must not all be 0")
	if(nclass == 0 && !any(is.na(y)) && !any(is.na(weights))) {
		dev <- sum(weights * (y - sum(weights * y) / sum(weights))^2)
		if(is.na(dev) || abs(dev) == Inf) stop("the deviance of the response overflows: rescale y")
	}
	size <- 2 * max(sum(use != 0), 1) - 1
	L <- max(nclass, 1)
	r <- .C("grow", as.double(x), as.double(y), as.double(weights),
		as.integer(c(nlevels, nclass)), as.integer(use != 0), as.integer(n),
		as.integer(nvar), node = integer(size), var = integer(size),
		left = character(size), right = character(size), n = integer(size),
		dev = double(size), yval = double(size), yprob = double(size * L),
		as.integer(minsize), as.integer(mincut), as.double(mindev), M = integer(1),
		where = integer(n))
	s <- 1:r$M
	fr <- list(node = r$node[s], var = r$var[s], left = r$left[s], right = r$right[s],
		n = r$n[s], dev = r$dev[s], yval = r$yval[s])
	if(nclass > 0) fr$yprob <- matrix(r$yprob[1:(r$M * L)], ncol = L, byrow = T)
	val <- list(frame = fr, where = r$where, nlevels = as.integer(nlevels),
		nclass = as.integer(nclass), nvar = as.integer(nvar))
	class(val) <- "tree"
	val
}
# Every split of one predictor at the root of the observations in use.
tree.splits <- function(x, y, weights = rep(1, length(y)), use = rep(1, length(y)),
	nlevels = 0, nclass = 0, mincut = 5)
{
	n <- length(y)
	.tree.args(x, y, weights, use, nlevels, nclass, mincut)
	.tree.check(length(x) == n && length(weights) == n && length(use) == n,
		"x, y, weights and use must have one value per observation")
	.tree.check(nlevels <= 32, "no factor predictor can have more than 32 levels")
	.tree.codes(x, nlevels, n)
	m <- max(sum(use != 0), 2)
	# a regression factor has at most K - 1 splits, a classification factor
	# 2^(K - 1) - 1
	size <- max(m - 1, if(nclass > 0) 2^(max(nlevels, 1) - 1) else nlevels)
	r <- .C("allsplits", as.double(x), as.double(y), as.double(weights),
		as.integer(nlevels), as.integer(nclass), as.integer(use != 0), as.integer(n),
		left = character(size), right = character(size), improve = double(size),
		cut = double(size), nleft = integer(size), ns = integer(1), as.integer(mincut))
	s <- seq(length = r$ns)
	list(left = r$left[s], right = r$right[s], improve = r$improve[s], cut = r$cut[s],
		nleft = r$nleft[s])
}
# The row of the node where each row of newdata stops, and its fitted value;
# a missing numeric value goes right at every split on its variable.
predict.tree <- function(object, newdata, ...)
{
	.tree.check(is.list(object) && is.list(object$frame), "object must be a tree")
	fr <- object$frame
	M <- length(fr$node)
	nvar <- object$nvar
	d <- dim(newdata)
	nobs <- if(length(d) == 2) d[1] else length(newdata) / nvar
	.tree.check(nobs == floor(nobs) && (length(d) != 2 || d[2] == nvar),
		paste("newdata must have one column per predictor,", nvar))
	r <- .C("predict", as.double(newdata), as.integer(fr$var), fr$left, fr$right,
		as.integer(c(object$nlevels, object$nclass)), as.integer(fr$node), as.integer(fr$n),
		as.integer(M), as.integer(nobs), as.integer(nvar), where = integer(nobs), NAOK = T,
		specialsok = T)
	list(where = r$where, yval = fr$yval[r$where])
}
# The fitted values of every node for the pruning and shrinking routines:
# the means of a regression tree, or the class proportions of a
# classification tree, row by row.
.tree.fitted <- function(fr, nclass)
	if(nclass > 0) as.double(t(fr$yprob)) else as.double(fr$yval)
# One run of the pruning routine over the node table fr.
.tree.prune <- function(fr, marker, ynew, nclass, where, k, sz, M, rule)
	.C("prune", as.integer(fr$node), as.integer(fr$n), marker, .tree.fitted(fr, nclass),
		as.double(fr$dev), as.double(ynew), as.integer(length(ynew)), as.integer(nclass),
		as.integer(where), k = as.double(k), nk = as.integer(length(k)), row = integer(sz),
		dev = double(sz), tdev = double(sz), alpha = double(sz), leaves = integer(sz),
		as.integer(rep(1, M)), as.integer(M), ns = integer(1), as.integer(rule))
# The cost-complexity sequence of nested subtrees, with test-set deviances
# when new responses and their rows are given.
prune.tree <- function(object, k = double(0), ynew = double(0), where = integer(0), rule = 1)
{
	.tree.check(is.list(object) && is.list(object$frame), "object must be a tree")
	fr <- object$frame
	M <- length(fr$node)
	.tree.check(length(ynew) == length(where), "ynew and where must have the same length")
	sz <- max(M, length(k))
	marker <- fr$left
	marker[fr$var == 0] <- ""
	# With a test set, the routine writes the picks of the k values over the
	# first entries of the sequence's sizes and test deviances, so the
	# sequence comes from a call without k and the picks from one with k.
	r <- .tree.prune(fr, marker, ynew, object$nclass, where, double(0), sz, M, rule)
	s <- 1:r$ns
	val <- list(size = r$leaves[s], dev = r$dev[s], k = r$alpha[s], test.dev = r$tdev[s],
		row = r$row[s], chosen = if(length(k)) k)
	if(length(k) && length(ynew)) {
		rk <- .tree.prune(fr, marker, ynew, object$nclass, where, k, sz, M, rule)
		j <- seq(length = rk$nk)
		val$chosen <- rk$k[j]
		val$chosen.size <- rk$leaves[j]
		val$chosen.test.dev <- rk$tdev[j]
	}
	val
}
# Shrunken fitted values with the effective size and test-set deviance of
# each shrinkage parameter (the fitted values are those of the last one).
shrink.tree <- function(object, alpha = 1, ynew = double(0), where = integer(0))
{
	.tree.check(is.list(object) && is.list(object$frame), "object must be a tree")
	fr <- object$frame
	M <- length(fr$node)
	.tree.check(length(ynew) == length(where), "ynew and where must have the same length")
	marker <- fr$left
	marker[fr$var == 0] <- ""
	# sizes and per-parameter test deviances come from the sequence form
	a <- if(length(alpha) == 1) c(alpha, alpha) else alpha
	r <- .C("shrink", as.integer(fr$node), marker, as.double(fr$dev), as.integer(M),
		as.integer(object$nclass), as.double(a), as.integer(length(a)), v = 1 / as.double(fr$n),
		yhat = double(M), .tree.fitted(fr, object$nclass), as.double(ynew), as.integer(where),
		as.integer(length(ynew)), size = double(length(a)), tdev = double(max(M, length(a))))
	list(yval = r$yhat, size = r$size[1:length(alpha)], test.dev = r$tdev[1:length(alpha)])
}
# A PostScript drawing of the tree; returns the node positions.
post.tree <- function(object, file = "tree.ps", title = "", fsize = 10,
	text = as.character(round(object$frame$yval, 4)), bottom = as.character(object$frame$n))
{
	.tree.check(is.list(object) && is.list(object$frame), "object must be a tree")
	fr <- object$frame
	M <- length(fr$node)
	.tree.check(length(text) == M && length(bottom) == M, "one text per node is needed")
	# a font size of 0 or below makes a drawing PostScript cannot show
	.tree.check(length(fsize) == 1 && !is.na(fsize) && fsize > 0 && fsize < Inf,
		"fsize must be a positive number of points")
	r <- .C("post", as.integer(fr$var), fr$left, fr$right, as.character(text),
		as.character(bottom), double(1), as.integer(M), as.character(title),
		as.character(file), as.double(fsize), x = double(M), y = double(M))
	invisible(list(x = r$x, y = r$y))
}
