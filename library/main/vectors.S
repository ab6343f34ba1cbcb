# Vector utilities: ordering and sorting, means and medians, binding rows
# and columns, tabulation and case conversion.

sort.list <- function(x, partial = NULL, decreasing = F)
	.Internal(sort.list(x, partial, decreasing), "S_sort_list", T, 0)
# With several keys, ties of the first are broken by the second and so on:
# the ordering is stable, so ordering by the last key first and then by
# each earlier one in turn gives the positions in the order of all of them.
order <- function(x, ..., decreasing = F)
	# one key without a direction (the common case) goes straight to the routine
	if(nargs() == 1) .Internal(order(x, NULL, decreasing), "S_sort_list", T, 0) else {
		keys <- list(x, ...)
		n <- length(x)
		for(k in keys)
			if(length(k) != n) stop("argument lengths differ")
		if(length(keys) == 1) .Internal(order(x, NULL, decreasing), "S_sort_list", T, 0)
		else if(n == 0) integer(0)
		else {
			o <- 1:n
			for(j in length(keys):1)
				o <- o[.Internal(order(keys[[j]][o], NULL, decreasing), "S_sort_list", T, 0)]
			o
		}
	}
# The sort routine takes logical and numeric data; texts and complex
# numbers are put in the order that order() gives them, and so is a
# factor, which stays a factor with its levels.  Missing values come last
# either way.
sort <- function(x, decreasing = F)
{
	if(is.null(x)) return(x)
	# (the kind told by a switch over the routine mode() calls, as in seq)
	switch(.Internal(mode(decreasing), "S_extract", T, 5), logical = , numeric = NULL,
		stop("decreasing must be TRUE or FALSE"))
	if(length(decreasing) != 1 || is.na(decreasing)) stop("decreasing must be TRUE or FALSE")
	if(decreasing || is.character(x) || is.complex(x) || length(levels(x))) {
		if(length(levels(x))) return(x[order(x, decreasing = decreasing)])
		if(is.atomic(x)) return(as.vector(x)[order(x, decreasing = decreasing)])
	}
	if(!(is.logical(x) || is.integer(x) || is.single(x) || is.double(x)))
		stop(paste("cannot sort an object of mode \"", mode(x), "\"", sep = ""))
	.Internal(sort(x), "S_sort_psl", T, 0)
}
mean <- function(x, trim = 0, na.rm = F) .Internal(mean(x, trim, na.rm), "S_mean", T, 0)
median <- function(x, na.rm = F) .Internal(median(x, na.rm), "S_median", T, 0)
rbind <- function(..., deparse.level = 1) .Internal(rbind(..., deparse.level), "S_rcbind", T, 0)
cbind <- function(..., deparse.level = 1) .Internal(cbind(..., deparse.level), "S_rcbind", T, 1)
# Counts of the codes 1 to nbins in bin; with weights, the sums of the
# weights by code instead.  A code outside 1 to nbins is an error either way.
# A missing code is refused as the routine refuses a code out of range,
# with the code shown as NA (the default nbins leaves it out of the maximum).
tabulate <- function(bin, nbins = max(1, bin, na.rm = T), weights = NULL) {
	if(!is.numeric(bin) && !is.logical(bin) && mode(bin) != "numeric")
		stop("bin must be numbers (codes 1 to nbins)")
	if(length(weights) > 0 && !.numeric.data(weights)) stop("weights must be numbers")
	if(any(miss <- is.na(bin))) {
		k <- (1:length(bin))[miss][1]
		stop(paste("value to be tabulated (NA) at position ", k - 1,
			" invalid: must be between 1 and ", nbins, sep = ""))
	}
	if(length(weights) == 0) {
		if(length(nbins) == 1 && !is.na(nbins) && nbins < 0)
			stop("nbins must be one non-negative whole number")
		return(.Call("s_tabulate", bin, nbins))
	}
	bin <- as.integer(bin)
	weights <- as.double(weights)
	if(length(weights) != length(bin)) stop("weights must have the length of bin")
	nbins <- as.integer(nbins)
	if(length(nbins) != 1 || is.na(nbins) || nbins < 0)
		stop("nbins must be one non-negative whole number")
	bad <- is.na(bin) | bin < 1 | bin > nbins
	if(any(bad)) {
		k <- (1:length(bin))[bad][1]
		stop(paste("value to be tabulated (", bin[k], ") at position ", k - 1,
			" invalid: must be between 1 and ", nbins, sep = ""))
	}
	.C("S_tabulate_weights", length(bin), bin, weights, sums = double(nbins),
		NAOK = T, specialsok = T)[["sums"]]
}
casefold <- function(x, upper = F) .Call("s_case_convert", x, if(upper) 1 else 0)
match <- function(x, table, nomatch = NA, incomparables = F)
{
	# (&& and || bind alike, left to right: each side is parenthesised)
	if((is.list(x) && nchar(m <- odd.column.mode(x))) || (is.list(table) && nchar(m <- odd.column.mode(table))))
		stop(paste("cannot match a list whose columns are of mode \"", m, "\"", sep = ""))
	.Internal(match(x, table, nomatch, incomparables), "S_match", T, 0)
}
duplicated <- function(x, incomparables = F)
{
	if(is.list(x) && nchar(m <- odd.column.mode(x)))
		stop(paste("cannot match a list whose columns are of mode \"", m, "\"", sep = ""))
	.Internal(duplicated(x, incomparables), "S_match", T, 1)
}
# A list is matched row by row: each of its columns must be a vector of
# values that can be compared.  The mode of the first column that is not
# (a list, a function, ...), or "".
odd.column.mode <- function(x)
{
	for(col in x)
		if(!(is.logical(col) || is.integer(col) || is.single(col) || is.double(col) ||
		     is.character(col) || is.complex(col)))
			return(mode(col))
	""
}
# A list is a table of columns: its distinct rows are kept in every column
# (and in the row names of a data frame).
unique <- function(x)
{
	# the matching is done here, so that what cannot be matched is
	# reported against this call
	if(is.list(x) && nchar(m <- odd.column.mode(x)))
		stop(paste("cannot match a list whose columns are of mode \"", m, "\"", sep = ""))
	keep <- !.Internal(duplicated(x, F), "S_match", T, 1)
	if(!is.list(x)) return(x[keep])
	for(i in seq(along = x)) x[[i]] <- x[[i]][keep]
	rn <- attr(x, "row.names")
	if(length(rn) == length(keep)) attr(x, "row.names") <- rn[keep]
	x
}
split.codes <- function(x, codes, ngroups) .Internal(split(x, codes, ngroups), "S_split_atomic", T, 0)

# Creating vectors, converting them between modes and testing their mode.
vector <- function(mode = "logical", length = 0)
	.Internal(vector(mode, length), "S_new_vector", T, 0)
logical <- function(length = 0) .Internal(logical(length), "S_new_vector", T, 1)
integer <- function(length = 0) .Internal(integer(length), "S_new_vector", T, 2)
single <- function(length = 0) .Internal(single(length), "S_new_vector", T, 3)
numeric <- function(length = 0) .Internal(numeric(length), "S_new_vector", T, 4)
double <- function(length = 0) .Internal(double(length), "S_new_vector", T, 4)
character <- function(length = 0) .Internal(character(length), "S_new_vector", T, 5)
complex <- function(length = 0) .Internal(complex(length), "S_new_vector", T, 7)
as.vector <- function(x, mode = "any") .Internal(as.vector(x, mode), "As_vector", T, 0)
as.logical <- function(x) .Internal(as.logical(x), "As_vector", T, 1)
as.integer <- function(x) .Internal(as.integer(x), "As_vector", T, 2)
as.single <- function(x) .Internal(as.single(x), "As_vector", T, 3)
as.numeric <- function(x) .Internal(as.numeric(x), "As_vector", T, 4)
as.double <- function(x) .Internal(as.double(x), "As_vector", T, 4)
as.character <- function(x) .Internal(as.character(x), "As_vector", T, 5)
as.list <- function(x) .Internal(as.list(x), "As_vector", T, 6)
as.complex <- function(x) .Internal(as.complex(x), "As_vector", T, 7)
is.vector <- function(x, mode = "any") .Internal(is.vector(x, mode), "Is_vector", T, 1000)
is.logical <- function(x) .Internal(is.logical(x), "Is_vector", T, 1)
is.integer <- function(x) .Internal(is.integer(x), "Is_vector", T, 2)
is.single <- function(x) .Internal(is.single(x), "Is_vector", T, 3)
is.double <- function(x) .Internal(is.double(x), "Is_vector", T, 4)
is.numeric <- function(x)
	.Internal(is.double(x), "Is_vector", T, 4) || .Internal(is.integer(x), "Is_vector", T, 2) ||
		.Internal(is.single(x), "Is_vector", T, 3)
is.character <- function(x) .Internal(is.character(x), "Is_vector", T, 5)
is.list <- function(x) .Internal(is.list(x), "Is_vector", T, 6)
is.complex <- function(x) .Internal(is.complex(x), "Is_vector", T, 7)
is.function <- function(x) .Internal(is.function(x), "Is_vector", T, 301)
is.atomic <- function(x) .Internal(is.atomic(x), "S_dtype", T, 0)
is.language <- function(x) .Internal(is.language(x), "S_dtype", T, 1)
is.recursive <- function(x) .Internal(is.recursive(x), "S_dtype", T, 2)

# The discrete Fourier transform, unscaled: sum over j of z[j] exp(-2 pi i j k / n),
# or with the positive exponent when inverse is true; an array is transformed
# along each of its dimensions.
fft <- function(z, inverse = F) {
	m <- mode(z)
	if(m != "complex" && m != "numeric" && m != "logical" && m != "NULL")
		stop("fft: z must be numbers (complex or not)")
	if(length(inverse) != 1 || !(is.logical(inverse) || is.numeric(inverse)) || is.na(inverse))
		stop("fft: inverse must be TRUE or FALSE")
	d <- dim(z)
	z <- as.complex(z)
	n <- length(z)
	if(n > 2147483647) stop("fft: more values than the transform can take")
	if(any(is.na(z)) || any(abs(Re(z)) == Inf | abs(Im(z)) == Inf))
		stop("fft: z must not hold missing or infinite values")
	if(n == 0) {
		# nothing to transform (an array with an empty dimension)
		if(length(d) > 1) dim(z) <- d
		return(z)
	}
	if(length(d) == 0) d <- n
	span <- 1
	for(k in d) {
		span <- span * k
		z <- .C("fft", z = z, as.integer(n), as.integer(k), as.integer(span),
			as.integer(if(inverse) -1 else 1))[["z"]]
	}
	if(length(d) > 1) dim(z) <- d
	z
}

# Sample quantiles, interpolated between the plotting positions
# (i - a)/(n + 1 - 2a) of the sorted data (a = 1: (i - 1)/(n - 1)), the
# positions spread by the weights when they are given.  Probabilities below
# the first position or above the last give NA (rule 1), the end value
# (rule 2) or the extended end line (rule 3).
quantile <- function(x, probs = seq(0, 1, 0.25), na.rm = F, weights = NULL, a = 1, rule = 2) {
	# (the kinds told by a switch over the routine mode() calls, as in seq)
	# (x is looked at outside the switch, so that a missing x is reported
	# against this call)
	m <- .Internal(mode(x), "S_extract", T, 5)
	switch(m, numeric = , logical = NULL, if(!.numeric.data(x)) stop("x must be numeric"))
	switch(.Internal(mode(probs), "S_extract", T, 5), numeric = , logical = NULL,
		if(!.numeric.data(probs)) stop("probs must be numbers"))
	if(length(weights) > 0 && !.numeric.data(weights)) stop("weights must be numbers")
	if(length(na.rm) != 1) stop("na.rm must be TRUE or FALSE")
	switch(.Internal(mode(na.rm), "S_extract", T, 5), logical = , numeric = NULL, stop("na.rm must be TRUE or FALSE"))
	if(is.na(na.rm)) stop("na.rm must be TRUE or FALSE")
	if(length(a) != 1) stop("a must be one number")
	switch(.Internal(mode(a), "S_extract", T, 5), numeric = , logical = NULL, stop("a must be one number"))
	if(is.na(a)) stop("a must be one number")
	x <- as.numeric(x)
	w <- if(length(weights) == 0) rep(1, length(x)) else as.numeric(weights)
	if(length(w) != length(x)) stop("weights must have the length of x")
	miss <- is.na(x)
	if(any(miss)) {
		if(!na.rm) stop("missing values and NaN's not allowed if na.rm is FALSE")
		x <- x[!miss]
		w <- w[!miss]
	}
	if(length(rule) != 1 || is.na(rule) || !any(rule == c(1, 2, 3))) stop("rule should be 1, 2 or 3")
	probs <- as.numeric(probs)
	if(any(is.na(probs)) || any(probs < 0) || any(probs > 1)) stop("probs outside [0,1]")
	if(any(is.na(w)) || any(w < 0) || (length(w) > 0 && sum(w) <= 0))
		stop("weights must be non-negative with a positive sum")
	if(any(w == Inf)) stop("weights must be finite")
	# The extended end lines of rule 3 are undefined through an infinite value.
	if(rule == 3 && any(abs(x) == Inf)) stop("infinite values not allowed with rule 3")
	# finite weights whose sum overflows are first scaled down by a power
	# of two, which is exact (their shares were all 0)
	if(sum(w) == Inf) w <- w * 2^-(ceiling(log(length(w), 2)) + 1)
	o <- order(x)
	x <- x[o]
	w <- w[o]/sum(w)
	po <- order(probs)
	r <- .C("S_quantile", length(x), x, w, as.numeric(a), length(probs),
		probs[po], as.integer(rule), q = numeric(length(probs)), specialsok = T)[["q"]]
	q <- numeric(length(probs))
	q[po] <- r
	if(length(probs) > 0) names(q) <- paste(100 * probs, "%", sep = "")
	q
}

# Interval numbers of x among the sorted breaks: (b[j-1], b[j]] when right is
# true, [b[j-1], b[j]) otherwise; values outside every interval are NA, and
# include.lowest closes the outer end of the first (or, with right false,
# the last) interval.  Labels, when given, become the levels.
cut <- function(x, breaks, labels = NULL, include.lowest = F, right = T) {
	if(!.numeric.data(x)) stop("x must be numeric")
	if(!.numeric.data(breaks)) stop("breaks must be numbers: the breaks, or how many intervals")
	if(length(include.lowest) != 1 || !(is.logical(include.lowest) || is.numeric(include.lowest)) ||
		is.na(include.lowest))
		stop("include.lowest must be TRUE or FALSE")
	if(length(right) != 1 || !(is.logical(right) || is.numeric(right)) || is.na(right))
		stop("right must be TRUE or FALSE")
	x <- as.numeric(x)
	breaks <- as.numeric(breaks)
	if(length(breaks) == 1) {
		if(is.na(breaks) || breaks < 1 || breaks == Inf) stop("invalid number of intervals")
		# a count of intervals is a whole number (a fraction left the top
		# of the range outside every interval)
		breaks <- floor(breaks)
		if(all(is.na(x))) {
			# no value to span: every code is missing
			codes <- as.integer(rep(NA, length(x)))
			if(length(labels) > 0) {
				if(length(labels) != breaks)
					stop("number of labels must be one less than the number of breaks")
				attr(codes, "levels") <- as.character(labels)
			}
			return(codes)
		}
		r <- range(x[!is.na(x)])
		nb <- as.integer(breaks + 1)
		dx <- r[2] - r[1]
		if(dx == 0) dx <- abs(r[1])
		if(dx == 0) dx <- 1
		breaks <- r[1] + .Internal(0:breaks, "S_colon", T, 0) * (dx/breaks)
		breaks[1] <- breaks[1] - dx/1000
		breaks[nb] <- breaks[nb] + dx/1000
	}
	if(any(is.na(breaks)) || length(breaks) < 2) stop("invalid breaks")
	breaks <- sort(breaks)
	codes <- .C("S_binning3", x = x, length(x), breaks, length(breaks),
		as.integer(include.lowest), as.integer(!right), NAOK = T, specialsok = T)[["x"]]
	codes <- as.integer(codes)
	if(length(labels) > 0) {
		if(length(labels) != length(breaks) - 1)
			stop("number of labels must be one less than the number of breaks")
		attr(codes, "levels") <- as.character(labels)
	}
	codes
}

# Group sums and counts of x by integer group codes 1 to ngroups (codes
# outside are left out); missing values make their group's sum NA unless
# na.rm is true.
group.sums <- function(x, groups, ngroups = max(1, groups[!is.na(groups)]), na.rm = F) {
	if(!.numeric.data(x)) stop("x must be numeric")
	if(mode(groups) != "numeric" && mode(groups) != "logical") stop("groups must be numbers, the group codes")
	if(length(groups) != length(x)) stop("groups must have the length of x")
	if(length(ngroups) != 1 || mode(ngroups) != "numeric" || is.na(ngroups) || ngroups < 0 || ngroups == Inf)
		stop("ngroups must be one whole number, 0 or more")
	if(length(na.rm) != 1 || !(is.logical(na.rm) || is.numeric(na.rm)) || is.na(na.rm))
		stop("na.rm must be TRUE or FALSE")
	r <- .C("S_tabulate_sum", as.numeric(x), as.integer(na.rm), length(x),
		as.integer(groups), as.integer(ngroups), sums = numeric(ngroups), counts = integer(ngroups),
		NAOK = T, specialsok = T)
	list(sums = r[["sums"]], counts = r[["counts"]])
}

# The weighted median: the sorted value at which the running share of the
# weights passes one half, or the mean of the two values around it when the
# share is one half exactly there.
weighted.median <- function(x, w, na.rm = F) {
	if(!.numeric.data(x)) stop("x must be numeric")
	if(!.numeric.data(w)) stop("w must be numbers, the weights")
	x <- as.numeric(x)
	w <- as.numeric(w)
	if(length(w) != length(x)) stop("weights must have the length of x")
	miss <- is.na(x) | is.na(w)
	if(any(miss)) {
		if(!na.rm) stop("missing values and NaN's not allowed if na.rm is FALSE")
		x <- x[!miss]
		w <- w[!miss]
	}
	if(length(x) == 0) return(NA)
	if(any(w < 0) || sum(w) <= 0) stop("weights must be non-negative with a positive sum")
	# finite weights whose sum overflows are first scaled down by a power
	# of two, which is exact (the running shares were Inf/Inf)
	if(any(w == Inf)) stop("weights must be finite")
	if(sum(w) == Inf) w <- w * 2^-(ceiling(log(length(w), 2)) + 1)
	o <- order(x)
	x <- x[o]
	r <- .C("S_medianW", length(x), w[o], how = integer(1), where = integer(2))
	where <- r[["where"]]
	if(r[["how"]] == 1) x[where[1]] else (x[where[1]] + x[where[2]])/2
}

# Pairs of row positions joining two tables by their integer key codes, each
# sorted increasingly (NA codes last): a list of the positions in x and the
# positions in y.  all.x and all.y keep the codes the other table lacks,
# paired with NA.
join.index <- function(x, y, all.x = F, all.y = F)
{
	# an infinite code has no integer to stand for it
	if(any(is.infinite(x)) || any(is.infinite(y)))
		stop("infinite codes in join.index")
	if(!.numeric.data(x) || !.numeric.data(y)) stop("x and y must be codes: numbers")
	if(!.one.flag(all.x) || !.one.flag(all.y)) stop("all.x and all.y must be TRUE or FALSE")
	x <- as.integer(x)
	y <- as.integer(y)
	# the pairs are found by walking both tables' runs of equal codes in
	# step, which misses rows out of order: unsorted codes are refused
	for(k in list(x, y)) {
		m <- is.na(k)
		if(any(m) && any(!m[(1:length(k))[m][1]:length(k)]))
			stop("codes must be sorted increasingly, NA codes last")
		k <- k[!m]
		if(length(k) > 1 && any(k[-1] < k[-length(k)]))
			stop("codes must be sorted increasingly, NA codes last")
		# the walk starts at code 1: rows of lower codes would be lost
		if(length(k) > 0 && k[1] < 1) stop("codes must be positive")
	}
	.Call("S_join_index", x, y, as.logical(all.x), as.logical(all.y))
}

# Data that used an old missing-value code: the elements equal to the code
# become NA (and, for single data, any NaN).
old.na <- function(x, code)
	.C("oldNA_newNA", x = x, length(x), storage.mode(x), as.character(code), NAOK = T,
		specialsok = T)[["x"]]

# Positions of x among the sorted breaks b: 0 below b[1], k on b[k],
# linearly between k and k + 1 inside (b[k], b[k + 1]), and length(b) + 1
# above the last break; missing values stay missing.  The breaks must be
# finite: an infinite one would make the interpolation undefined.
binning <- function(x, breaks) {
	if(!.numeric.data(x)) stop("x must be numeric")
	if(!.numeric.data(breaks)) stop("breaks must be given, finite and not missing")
	x <- as.double(x)
	breaks <- as.double(breaks)
	if(length(breaks) == 0 || any(is.na(breaks)) || any(abs(breaks) == Inf))
		stop("breaks must be given, finite and not missing")
	if(length(breaks) > 1 && any(breaks[-1] < breaks[-length(breaks)]))
		stop("breaks must be sorted increasingly")
	.C("binning", x = x, length(x), breaks, length(breaks), NAOK = T, specialsok = T)[["x"]]
}

# Raw vectors from text: the bytes of the strings one after another, or the
# bytes spelled by their hexadecimal digits (two to a byte, high half first,
# an optional leading "0x" on each string; an odd last digit fills the high
# half of the last byte).  A missing value is the text "NA", as in every
# character vector.
charToRaw <- function(x) {
	x <- as.character(x)
	.Call("s_to_raw", x, 1)
}
rawFromHex <- function(x) {
	x <- as.character(x)
	.Call("s_to_raw", x, 2)
}

# How rbind and cbind treat a result with an extent of 0: rule 0 gives NULL
# when either extent is 0, rule 1 (the initial one) only when both are,
# rule 2 never.  The previous rule is returned; without an argument the
# rule stays as it is.
bind.zero.extent <- function(rule) {
	if(missing(rule)) v <- -1
	else {
		if(!.numeric.data(rule)) stop("rule must be 0, 1 or 2")
		v <- as.integer(rule)
		if(length(v) != 1 || is.na(v) || v != rule || v < 0 || v > 2)
			stop("rule must be 0, 1 or 2")
	}
	.C("s_set_rcbind_zero_dim_ok", v = v)[["v"]]
}
