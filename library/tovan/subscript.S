# Subscripting and attributes: the extraction operators and attribute
# readers over S_extract (their replacement forms reach S_replace through
# the evaluator's replacement path), el and elNamed, and the class routine.

"[" <- function(x, ..., drop = T) .Internal(x[..., drop], "S_extract", T, 1)
"[[" <- function(x, ...) .Internal(x[[...]], "S_extract", T, 3)
# The slot name after @ is taken as written, not evaluated; the replacement
# form x@name <- value is the evaluator's own.
"@" <- function(object, name) .Call("do_AT", object, substitute(name))
"$" <- function(x, name) .Internal(x$name, "S_extract", T, 7)
attr <- function(x, which) .Internal(attr(x, which), "S_extract", T, 4)
mode <- function(x) .Internal(mode(x), "S_extract", T, 5)
length <- function(x) .Internal(length(x), "S_extract", T, 6)
names <- function(x) .Internal(names(x), "S_extract", T, 8)
dim <- function(x) .Internal(dim(x), "S_extract", T, 10)
dimnames <- function(x) .Internal(dimnames(x), "S_extract", T, 11)
tsp <- function(x) .Internal(tsp(x), "S_extract", T, 12)
levels <- function(x) .Internal(levels(x), "S_extract", T, 13)
attributes <- function(x) .Internal(attributes(x), "S_extract", T, 14)
storage.mode <- function(x) .Internal(storage.mode(x), "S_extract", T, 15)
class <- function(x) .Internal(class(x), "S_class", T, 0)
el <- function(object, where) .Internal(el(object, where), "S_element", T, 0)
elNamed <- function(x, name, mustFind = F) .Internal(elNamed(x, name, mustFind), "S_el_named", T, 0)
# An object with attributes given by name, as the deparser writes it:
# structure(1:6, .Dim = c(2, 3)) or structure(1:3, names = c("a", "b", "c")).
# The deparser names the data part by its header name (structure(y = 1:2,
# .Names = ...)); without .Data the first argument is the data.
structure <- function(.Data, ...)
{
	a <- list(...)
	if(missing(.Data)) {
		if(length(a) == 0) stop("structure() needs the data as its first argument")
		x <- a[[1]]
		a <- a[-1]
	}
	else x <- .Data
	if(length(a) > 0) {
		n <- names(a)
		if(is.null(n) || any(n == "")) stop("all arguments to structure() after the first must be named")
		# dim goes on before dimnames wherever they stand (the last of each
		# counts), as attributes<- sets them
		k <- 1:length(n)
		i <- k[n == "dimnames" | n == ".Dimnames"]
		j <- k[n == "dim" | n == ".Dim"]
		if(length(i) > 0 && length(j) > 0 && max(i) < max(j)) {
			s <- c(max(j), max(i))
			a[c(max(i), max(j))] <- a[s]
			n[c(max(i), max(j))] <- n[s]
		}
		for(i in 1:length(a)) attr(x, n[i]) <- a[[i]]
	}
	x
}
all.names <- function(expr) .Internal(all.names(expr), "s_c_names", T, 0)

# Matrices and arrays: data recycled to the extents, filled by columns
# (or by rows), with the extents kept in the .Dim attribute.  The data are
# a vector or a list (a data frame goes through as.matrix).  (The kinds are
# told by a switch over the routine mode() calls: these run for every matrix
# made, and a call of mode() and a comparison of texts cost more than the
# rest of a small one.)
matrix <- function(data = NA, nrow, ncol, byrow = F, dimnames = NULL)
{
	switch(.Internal(mode(data), "S_extract", T, 5), numeric = , logical = , character = , complex = ,
		"NULL" = , raw = NULL, list = if(any(oldClass(data) == "data.frame"))
		stop("data must be a vector or a list, not a data frame (as.matrix makes a matrix of a data frame)"),
		stop(paste("data must be a vector or a list, not an object of mode \"", mode(data), "\"", sep = "")))
	n <- length(data)
	# each extent is one number, taken as a whole number of rows or columns
	# as dim<- takes it (2.5 rows are 2)
	if(!missing(nrow)) {
		if(length(nrow) != 1 || .Internal(mode(nrow), "S_extract", T, 5) != "numeric" || is.na(nrow))
			stop("nrow must be one number, not NA")
		nrow <- nrow %/% 1
	}
	if(!missing(ncol)) {
		if(length(ncol) != 1 || .Internal(mode(ncol), "S_extract", T, 5) != "numeric" || is.na(ncol))
			stop("ncol must be one number, not NA")
		ncol <- ncol %/% 1
	}
	if(length(byrow) != 1) stop("byrow must be TRUE or FALSE")
	switch(.Internal(mode(byrow), "S_extract", T, 5), logical = , numeric = NULL, stop("byrow must be TRUE or FALSE"))
	if(is.na(byrow)) stop("byrow must be TRUE or FALSE")
	if(missing(nrow) && missing(ncol)) {
		nrow <- n
		ncol <- 1
	}
	else if(missing(nrow)) nrow <- if(ncol > 0) (n - 1) %/% ncol + 1 else 0
	else if(missing(ncol)) ncol <- if(nrow > 0) (n - 1) %/% nrow + 1 else 0
	if(nrow < 0 || ncol < 0) stop("negative extents in matrix")
	if(!is.null(dimnames)) .array.dimnames(dimnames, c(nrow, ncol))
	if(n > 1 && (nrow * ncol) %% n != 0 && n %% max(nrow, 1) != 0 && n %% max(ncol, 1) != 0)
		warning("data length is not a sub-multiple or multiple of the number of rows")
	N <- nrow * ncol
	x <- .array.fill(data, N)
	if(byrow && N > 0)
		x <- x[rep((0:(nrow - 1)) * ncol, ncol) + rep(1:ncol, rep(nrow, ncol))]
	dim(x) <- c(nrow, ncol)
	if(!is.null(dimnames)) dimnames(x) <- dimnames
	x
}
array <- function(data = NA, dim = length(data), dimnames = NULL)
{
	switch(.Internal(mode(data), "S_extract", T, 5), numeric = , logical = , character = , complex = ,
		"NULL" = , raw = NULL, list = if(any(oldClass(data) == "data.frame"))
		stop("data must be a vector or a list, not a data frame (as.matrix makes a matrix of a data frame)"),
		stop(paste("data must be a vector or a list, not an object of mode \"", mode(data), "\"", sep = "")))
	if(length(dim) == 0 || mode(dim) != "numeric" || any(is.na(dim)))
		stop("dim must be numbers, none of them NA")
	# extents are whole numbers, as dim<- takes them
	dim <- dim %/% 1
	if(any(dim < 0)) stop("dim must not be negative")
	if(!is.null(dimnames)) .array.dimnames(dimnames, dim)
	x <- .array.fill(data, prod(dim))
	dim(x) <- dim
	if(!is.null(dimnames)) dimnames(x) <- dimnames
	x
}
# The N cells of a matrix or array: the data recycled, or NA of the data's
# mode when there are no data (reported against the call of matrix or array,
# a matrix too large to make among them).
.array.fill <- function(data, N)
{
	frame.attr("name.caller") <- T
	n <- length(data)
	if(n == 0 && N > 0) {
		if(is.null(data)) stop("data must be a vector or a list, not NULL, where there are cells to fill")
		data <- c(data)[NA]
		n <- 1
	}
	# a list is recycled by its positions (rep takes only atomic data)
	if(N == 0) data[0] else
		if(mode(data) == "list") data[rep(1:n, length.out = N)] else
		.Internal(rep.int(data, (N - 1) %/% n + 1), "S_rep", T, 0)[.Internal(1:N, "S_colon", T, 0)]
}
# dimnames must fit the extents: a list with a component, NULL or one name
# an element, for each extent (reported against the call of matrix or array).
.array.dimnames <- function(dimnames, dim)
{
	frame.attr("name.caller") <- T
	if(mode(dimnames) != "list")
		stop(paste("dimnames must be a list, not an object of mode \"", mode(dimnames), "\"", sep = ""))
	if(length(dimnames) != length(dim))
		stop(paste("Invalid length (", length(dimnames), ") for dimnames attribute; needs to be ",
			length(dim), sep = ""))
	for(i in seq(along = dim)) {
		k <- length(dimnames[[i]])
		if(k > 0 && k != dim[i])
			stop(paste("Component ", i, " of dimnames has length ", k, ", should be ", dim[i], sep = ""))
	}
	invisible(T)
}
nrow <- function(x) dim(x)[1]
ncol <- function(x) dim(x)[2]
is.null <- function(x) length(x) == 0 && mode(x) == "NULL"

# Small utilities: identical objects (same mode, class and length, and the
# same elements; names count as components), output diverted to a file or
# a command (sink() closes the latest), and arrays with their dimensions
# permuted, moved element by element by the compiled routine gt.
identical <- function(x, y) .Call("s_identical_objects", x, y)
sink <- function(file = "", append = F, pipe = F)
{
	if(mode(file) == "list")
		invisible(.Call("s_c_sink_ex", file, 1, if(append) "a" else "w"))
	else if(missing(file) && .C("S_c_sink_num", n = integer(1))$n > 0)
		invisible(.Call("s_c_sink", NULL, 1))
	else {
		if(length(file) != 1 || is.na(file))
			stop("file must be a single file name or command (not NA)")
		# a file goes through a connection of its own, which a session
		# reload carries over; a command keeps the plain stream sink
		if(!pipe && nchar(file) > 0)
			invisible(.Call("s_c_sink_ex", file(file), 1, if(append) "a" else "w"))
		else invisible(.C("S_sink", as.character(file), as.logical(pipe), as.logical(append)))
	}
}
aperm <- function(a, perm)
{
	d <- dim(a)
	k <- length(d)
	# a data frame answers dim but holds its variables, not its cells
	if(k == 0 || length(a) != prod(d)) stop("aperm needs an array")
	if(missing(perm)) perm <- k:1
	if(length(perm) != k || (mode(perm) != "numeric" && mode(perm) != "character") || any(sort(perm) != 1:k))
		stop("perm must be a permutation of 1 to the number of dimensions")
	dn <- dimnames(a)
	m <- mode(a)
	# numbers and logical values move as they are, NA, NaN and Inf among
	# them; data of other modes are taken by their permuted positions
	if(m == "numeric" || m == "logical") {
		x <- if(m == "numeric") as.double(a) else as.integer(a)
		x <- .C("gt", x, 8, as.integer(d), k, as.integer(perm - 1), NAOK = T, specialsok = T)[[1]]
		if(m == "logical") x <- as.logical(x)
	}
	else {
		p <- .C("gt", 1:length(a), 8, as.integer(d), k, as.integer(perm - 1))[[1]]
		x <- a
		dim(x) <- NULL
		x <- x[p]
	}
	dim(x) <- d[perm]
	if(!is.null(dn)) dimnames(x) <- dn[perm]
	x
}
