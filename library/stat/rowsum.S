# Sums of the rows of a matrix by group: one row per distinct group value,
# in the order of each group's first row (S_rowsum does the summing).  A
# missing value makes its group's sum missing: the routine's missing-value
# marker is NA itself, which no value compares equal to, so missing values
# reach the sums through the addition and no ordinary value is taken for one.
rowsum <- function(x, group)
{
	if(!is.numeric(x))
		stop("x must be numeric")
	if(is.null(dim(x)))
		x <- matrix(x, ncol = 1)
	dd <- dim(x)
	if(length(group) != dd[1])
		stop("Incorrect length for 'group'")
	if(any(is.na(group)))
		stop("Missing values for 'group'")
	ugroup <- unique(group)
	z <- .C("S_rowsum",
		dd = as.integer(dd),
		as.double(NA),
		x = as.double(x),
		as.double(match(group, ugroup)),
		NAOK = T, specialsok = T)
	ng <- z$dd[1]
	value <- matrix(z$x, nrow = dd[1])[seq(length = ng),  , drop = F]
	value[is.na(value)] <- NA
	dimnames(value) <- list(as.character(ugroup), dimnames(x)[[2]])
	value
}
