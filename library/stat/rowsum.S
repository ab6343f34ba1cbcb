# Sums of the rows of a matrix (or of the numeric columns of a data frame)
# by group: one row per distinct group value, in sorted order of the groups
# (level order for a factor), or with reorder = F in the order of each
# group's first row, which is how S_rowsum sums them.  The routine's
# missing-value marker is NA itself, which no value compares equal to, so
# missing values reach the sums through the addition; a group holding an NA
# is then marked NA, while a NaN of the data (or Inf - Inf) stays NaN.
rowsum <- function(x, group, reorder = T)
{
	if(inherits(x, "data.frame"))
		x <- as.matrix(x)
	if(!is.numeric(x))
		stop("x must be numeric")
	if(is.null(dim(x)))
		x <- matrix(x, ncol = 1)
	dd <- dim(x)
	if(length(group) != dd[1])
		stop("Incorrect length for 'group'")
	if(any(is.na(group)))
		stop("Missing values for 'group'")
	if(length(reorder) != 1 || is.na(reorder))
		stop("reorder must be T or F")
	key <- if(is.factor(group)) as.integer(unclass(group)) else group
	ukey <- unique(key)
	if(reorder)
		ukey <- sort(ukey)
	labels <- if(is.factor(group)) levels(group)[ukey] else as.character(ukey)
	code <- match(key, ukey)
	z <- .C("S_rowsum",
		dd = as.integer(dd),
		as.double(NA),
		x = as.double(x),
		as.double(code),
		NAOK = T, specialsok = T)
	ng <- z$dd[1]
	value <- matrix(z$x, nrow = dd[1], ncol = dd[2])[seq(length = ng),  , drop = F]
	# the routine's rows follow the first appearance of each code
	value <- value[match(seq(length = ng), unique(code)),  , drop = F]
	missing <- is.na(x) & !is.nan(x)
	if(any(missing)) {
		m <- .C("S_rowsum",
			dd = as.integer(dd),
			as.double(-1),
			x = as.double(missing),
			as.double(code))$x
		m <- matrix(m, nrow = dd[1], ncol = dd[2])[seq(length = ng),  , drop = F]
		value[m[match(seq(length = ng), unique(code)),  , drop = F] > 0] <- NA
	}
	dimnames(value) <- list(labels, dimnames(x)[[2]])
	value
}
