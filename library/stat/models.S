# Model formulae, terms, model frames, model matrices and nonlinear least
# squares: the thin functions users call, with the little support of
# factors and data frames that they need.

# A formula is its own call, of class "formula".
"~" <- function(y, model)
{
	x <- if(missing(model)) call("~", substitute(y)) else call("~", substitute(y), substitute(model))
	oldClass(x) <- "formula"
	x
}

# Terms object of a formula: the two compiled passes, then the attributes
# that model frames and model matrices read.
terms <- function(x, ...) UseMethod("terms")
terms.default <- function(x, ...)
{
	v <- attr(x, "terms")
	if(is.null(v)) stop("no terms component")
	v
}
terms.terms <- function(x, ...) x
terms.formula <- function(x, specials = NULL, abb = NULL, neg.out = T, data = NULL, ...)
{
	# TRUE, FALSE, NA, NaN and Inf alone stand for constants that have no
	# term, an array of numbers with an empty extent has no variable, and a
	# value of a class with slots holds no formula (a formula is a call)
	if(mode(x) != "call" && ((length(x) == 1 && length(attributes(x)) == 0 && (is.logical(x) ||
	    (is.numeric(x) && (is.nan(x) || (!is.na(x) && x == Inf))))) ||
	   (any(dim(x) == 0) && (is.numeric(x) || is.logical(x))) ||
	   (mode(x) == "list" && length(slotNames(x)))))
		stop("x must be a formula")
	# (nor is a value of data: a text, a vector, a list or a function is
	# no formula or call; a number alone is the constant term)
	m <- mode(x)
	if(m != "call" && m != "name" && m != "(" && m != "expression") {
		if(!is.numeric(x) || length(x) != 1 || length(attributes(x)) || is.na(x)) stop("x must be a formula")
		# (a value of its own: the routines take the formula's parts into
		# the terms they return, which a variable's value must not join)
		x <- x + 0
	}
	if(length(abb)) {
		if(!is.character(abb) || length(names(abb)) != length(abb))
			stop("abb must be texts: the abbreviations, named by their full names")
		if(any(d <- duplicated(abb)))
			stop(paste("Abbreviation \"", abb[d][1], "\" appears more than once", sep = ""))
	}
	if(!.one.flag(neg.out)) stop("neg.out must be TRUE or FALSE")
	if(!is.null(data)) {
		# (the data of a fitting function: a "." it cannot stand for is
		# reported against the call that gave the data)
		frame.attr("name.caller") <- T
		x <- .formula.dot(x, data)
		frame.attr("name.caller") <- F
	}
	if(length(abb)) {
		z <- .C("un_abbrev", list(x), as.character(abb), as.character(names(abb)), length(abb))
		x <- z[[1]][[1]]
		oldClass(x) <- "formula"
	}
	p1 <- .C("terms_pass1", list(x), 1, 100, integer(1))
	tl <- p1[[1]][[1]]
	nt <- p1[[2]]
	nv <- p1[[3]]
	resp <- p1[[4]]
	p2 <- .C("terms_pass2", tl, nt, nv, integer(nv * nt), integer(nt), integer(nt),
		vector("list", nv), character(nt), integer(1), as.character(specials),
		length(specials), integer(nv), resp, as.integer(neg.out))
	codes <- matrix(p2[[4]], nv, nt)
	ord <- p2[[6]]
	labels <- p2[[8]]
	vars <- p2[[7]]
	vnames <- character(nv)
	for(i in seq(length = nv)) vnames[i] <- deparse(vars[[i]])[1]
	keep <- ord > 0
	if(resp > 0) keep[resp] <- F
	factors <- codes[, keep, drop = F]
	dimnames(factors) <- list(vnames, labels[keep])
	spec <- NULL
	if(length(specials)) {
		spec <- vector("list", length(specials))
		names(spec) <- specials
		for(i in seq(along = specials)) {
			w <- (1:nv)[p2[[12]] == i]
			if(length(w)) spec[[i]] <- w
		}
	}
	structure(x, variables = vars, factors = factors, order = ord[keep],
		term.labels = labels[keep], intercept = p2[[9]],
		response = as.integer(resp > 0), specials = spec,
		formula = x, class = c("terms", "formula"))
}

# The formula with each `.` on its right side replaced by the sum of the
# data's variables that its left side does not use (y ~ . is y on all the
# others, y ~ . - x all but x, y ~ .:a each of them with a).
.formula.dot <- function(x, data)
{
	if(length(x) < 2 || !any(all.names(x[[length(x)]]) == ".")) return(x)
	nm <- names(data)
	if(length(x) == 3) nm <- nm[match(nm, all.names(x[[2]]), 0) == 0]
	# (not the extras of a model frame, "(weights)" and the like)
	nm <- nm[nm != "" & substring(nm, 1, 1) != "("]
	if(!length(nm)) {
		frame.attr("name.caller") <- T
		stop("no variables in the data to stand for \".\" in the formula")
	}
	rhs <- as(nm[1], "name")
	for(v in nm[-1]) rhs <- call("+", rhs, as(v, "name"))
	cl <- oldClass(x)
	x[[length(x)]] <- .formula.dot.sub(x[[length(x)]], rhs)
	oldClass(x) <- cl
	x
}
.formula.dot.sub <- function(e, rhs)
{
	if(mode(e) == "name") return(if(deparse(e) == ".") rhs else e)
	if(mode(e) == "call" || mode(e) == "(")
		for(i in seq(length = length(e) - 1) + 1) e[[i]] <- .formula.dot.sub(e[[i]], rhs)
	e
}

# Inside a formula I() protects arithmetic from the formula operators:
# y ~ x + I(x^2) has the variable x^2.
I <- function(x) x

# Model frames.
model.frame <- function(formula, ...) UseMethod("model.frame")
model.frame.model.frame <- function(formula, ...) formula
model.frame.default <- function(formula, data = NULL, na.action = na.fail, ...)
{
	if(!inherits(formula, "terms") && !inherits(formula, "formula") && is.null(attr(formula, "terms")))
		stop("formula must be a formula or the terms of one")
	if(!inherits(formula, "terms")) formula <- terms(formula, data = data)
	extras <- substitute(list(...))
	if(is.null(data)) .Internal(model.frame(formula, NULL, na.action, extras), "model_frame", T, 0)
	else .Internal(model.frame(formula, data, na.action, extras), "model_frame", T, 0)
}
# Row subset of one component of a model frame, keeping matrix columns.
.model.subset <- function(x, i) if(length(dim(x)) == 2) x[i, , drop = F] else x[i]
.model.frame.attrs <- function(x, row.names, terms)
{
	attr(x, "row.names") <- row.names
	oldClass(x) <- c("model.frame", "data.frame")
	attr(x, "terms") <- terms
	x
}
make.row.names <- function(x, row.names = NULL)
{
	if(length(row.names)) return(as.character(row.names))
	n <- 0
	if(length(x)) {
		x1 <- x[[1]]
		n <- if(length(dim(x1)) == 2) dim(x1)[1] else length(x1)
	}
	as.character(seq(length = n))
}
# The rows (elements, for a vector) free of missing values.
.na.keep <- function(object)
{
	if(!is.list(object)) {
		na <- is.na(object)
		if(length(dim(na)) != 2) return(!na)
		keep <- rep(T, dim(na)[1])
		for(j in seq(length = dim(na)[2])) keep <- keep & !na[, j]
		return(keep)
	}
	keep <- rep(T, length(attr(object, "row.names")))
	for(i in seq(along = object)) {
		na <- is.na(object[[i]])
		if(length(dim(na)) == 2) for(j in seq(length = dim(na)[2])) keep <- keep & !na[, j]
		else keep <- keep & !na
	}
	keep
}
na.fail <- function(object)
{
	if(!all(.na.keep(object))) stop("missing values in object")
	object
}
# Drops the rows holding a missing value; a data frame keeps its class and
# terms, a matrix its columns, a vector loses the missing elements.
na.omit <- function(object)
{
	keep <- .na.keep(object)
	if(all(keep)) return(object)
	if(!is.list(object)) return(.model.subset(object, keep))
	z <- list()
	nm <- names(object)
	for(i in seq(along = nm)) z[[nm[i]]] <- .model.subset(object[[i]], keep)
	attr(z, "row.names") <- attr(object, "row.names")[keep]
	oldClass(z) <- oldClass(object)
	if(!is.null(attr(object, "terms"))) attr(z, "terms") <- attr(object, "terms")
	z
}

# Factors: integer codes with a "levels" attribute and class "factor"
# ("ordered" before it for ordered factors).
# (The argument levels hides the function of that name, missing or not:
# a factor's levels are read by the routine levels() calls.)
factor <- function(x, levels, labels = levels)
{
	# (the kinds told by a switch over the routine mode() calls, as in seq)
	# (x is looked at outside the switch, so that a missing x is reported
	# against this call)
	m <- .Internal(mode(x), "S_extract", T, 5)
	switch(m, character = , numeric = , logical = , complex = , "NULL" = NULL,
		stop("x must be numbers, texts or logical values"))
	if(!missing(levels) && !.atomic.data(levels)) stop("levels must be numbers, texts or logical values")
	if(missing(levels)) {
		if(is.factor(x)) levels <- .Internal(levels(x), "S_extract", T, 13)
		else levels <- sort(unique(x[!is.na(x)]))
	}
	if(is.factor(x)) x <- .Internal(levels(x), "S_extract", T, 13)[unclass(x)]
	codes <- match(x, levels)
	switch(.Internal(mode(labels), "S_extract", T, 5), character = , numeric = , logical = , complex = ,
		"NULL" = NULL, stop("labels must be texts, one for each level"))
	if(length(labels) < length(levels) && any(codes > length(labels), na.rm = T))
		stop(paste("labels must be texts, one for each level: ", length(labels), " for ",
			length(levels), " levels", sep = ""))
	attr(codes, "levels") <- as.character(labels)
	oldClass(codes) <- "factor"
	codes
}
ordered <- function(x, levels, labels = levels)
{
	if(!.atomic.data(x)) stop("x must be numbers, texts or logical values")
	if(!missing(levels) && !.atomic.data(levels)) stop("levels must be numbers, texts or logical values")
	f <- if(missing(levels)) factor(x) else factor(x, levels, labels)
	oldClass(f) <- c("ordered", "factor")
	f
}
is.factor <- function(x) inherits(x, "factor")
# A factor prints as the texts of its levels, unquoted, a missing code as NA.
# Data that are not level numbers (a factor's class kept over a logical
# result, or its codes turned into texts) print as they are, without the
# levels (texts quoted unless quote is given): looked up as level numbers
# they would show nothing.
print.factor <- function(x, quote = F, ...)
{
	if(!.one.flag(quote)) stop("quote must be TRUE or FALSE")
	codes <- unclass(x)
	if(!is.numeric(codes)) {
		attr(codes, "levels") <- NULL
		attr(codes, "contrasts") <- NULL
		if(missing(quote)) print(codes) else print(codes, quote = quote)
		return(invisible(x))
	}
	y <- levels(x)[codes]
	y[is.na(codes)] <- "NA"
	if(!is.null(names(x))) names(y) <- names(x)
	print(y, quote = quote)
	invisible(x)
}
is.ordered <- function(x) inherits(x, "ordered")
"[.factor" <- function(x, ..., drop = F)
{
	y <- unclass(x)[...]
	attr(y, "levels") <- attr(x, "levels")
	attr(y, "contrasts") <- attr(x, "contrasts")
	oldClass(y) <- oldClass(x)
	y
}
# Replacing elements keeps the factor: the values are matched against its
# levels (NA stays NA) and their codes go in; a value that is no level is
# an error, so no element is lost to NA without a word.
"[<-.factor" <- function(x, ..., value)
{
	lev <- attr(x, "levels")
	if(is.factor(value)) value <- levels(value)[unclass(value)]
	codes <- match(value, lev)
	bad <- is.na(codes) & !is.na(value)
	if(any(bad)) stop(paste("replacement value \"", value[bad][1],
		"\" is not one of the levels of the factor", sep = ""))
	cl <- oldClass(x)
	contrasts <- attr(x, "contrasts")
	y <- unclass(x)
	y[...] <- codes
	attr(y, "levels") <- lev
	if(!is.null(contrasts)) attr(y, "contrasts") <- contrasts
	oldClass(y) <- cl
	y
}
as.character.factor <- function(x)
{
	if(mode(x) != "numeric" && mode(x) != "logical") stop("x must be a factor")
	levels(x)[unclass(x)]
}
# Operators on factors.  == and != compare the texts of the levels, NA where
# a code is NA (the codes alone would compare numbers with texts).  An
# ordered factor is ordered by its levels under <, <=, > and >=: against an
# ordered factor with the same levels, or against texts, a text that is no
# level giving NA.  Any other operator has no meaning for a factor: a warning
# and NA for every element.
Ops.factor <- function(e1, e2)
{
	op <- .Generic
	kind <- if(any(op == c("==", "!="))) 1 else
		if(any(op == c("<", "<=", ">", ">="))) 2 else 0
	if(kind == 2 && !(is.ordered(e1) || (!missing(e2) && is.ordered(e2))))
		kind <- 0
	if(kind == 0 || missing(e2)) {
		warning(paste("\"", op, "\" not meaningful for factors", sep = ""))
		n <- if(missing(e2)) length(e1) else
			if(length(e1) && length(e2)) max(length(e1), length(e2)) else 0
		return(rep(NA, n))
	}
	# a missing element: an NA code of a factor, an NA of other data
	na1 <- is.na(unclass(e1))
	na2 <- is.na(unclass(e2))
	if(kind == 1) {
		x <- if(is.factor(e1)) .factor.texts(e1) else e1
		y <- if(is.factor(e2)) .factor.texts(e2) else e2
		r <- if(op == "==") x == y else x != y
	}
	else {
		if(is.ordered(e1) && is.ordered(e2) &&
		   !identical(as.character(levels(e1)), as.character(levels(e2))))
			stop("level sets of factors are different")
		lev <- as.character(levels(if(is.ordered(e1)) e1 else e2))
		x <- match(if(is.factor(e1)) .factor.texts(e1) else as.character(e1), lev)
		y <- match(if(is.factor(e2)) .factor.texts(e2) else as.character(e2), lev)
		na1 <- na1 | is.na(x)
		na2 <- na2 | is.na(y)
		r <- if(op == "<") x < y else if(op == "<=") x <= y else
			if(op == ">") x > y else x >= y
	}
	if(length(r)) r[na1 | na2] <- NA
	r
}
# The texts of a factor's levels element by element ("" for a missing code).
# Data that are not level numbers (a factor's class kept over a logical
# result, or codes turned into texts) are taken as they are.
.factor.texts <- function(x)
{
	codes <- unclass(x)
	if(is.numeric(codes)) return(as.character(levels(x))[codes])
	attr(codes, "levels") <- NULL
	attr(codes, "contrasts") <- NULL
	codes
}
# Matching looks at the texts of a factor's levels, not at its codes.
match.factor <- function(x, table, nomatch = NA, incomparables = F)
{
	# (vectors, factors, or lists matched row by row)
	if(!(.atomic.data(x) || is.list(x)) || !(.atomic.data(table) || is.list(table)))
		stop("x and table must be factors or vectors of values")
	if(length(nomatch) != 1 || !(is.numeric(nomatch) || is.logical(nomatch))) stop("nomatch must be one number")
	match(if(is.factor(x)) .factor.texts(x) else x,
		if(is.factor(table)) .factor.texts(table) else table, nomatch, incomparables)
}

# Data frames: lists of variables of equal length with row names.  A
# matrix argument gives one variable per column, a data frame argument its
# variables (and its row names, when none are given); shorter variables are
# recycled when their length divides the number of rows.
data.frame <- function(..., row.names = NULL)
{
	x <- list(...)
	nm <- names(x)
	if(is.null(nm)) nm <- character(length(x))
	args <- substitute(list(...))
	cols <- list()
	cn <- character(0)
	rn <- NULL
	for(i in seq(along = x)) {
		xi <- x[[i]]
		given <- nm[i] != ""
		if(!given) nm[i] <- deparse(args[[i + 1]])[1]
		if(inherits(xi, "data.frame")) {
			if(is.null(rn)) rn <- attr(xi, "row.names")
			xn <- names(xi)
			for(j in seq(along = xi)) {
				cols[[length(cols) + 1]] <- xi[[j]]
				cn <- c(cn, xn[j])
			}
		}
		else if(length(dim(xi)) == 2) {
			xn <- dimnames(xi)[[2]]
			if(is.null(xn)) xn <- paste(nm[i], seq(length = dim(xi)[2]), sep = ".")
			else if(given) xn <- paste(nm[i], xn, sep = ".")
			for(j in seq(length = dim(xi)[2])) {
				cols[[length(cols) + 1]] <- xi[, j]
				cn <- c(cn, xn[j])
			}
		}
		else if(!is.null(xi)) {
			cols[[length(cols) + 1]] <- xi
			cn <- c(cn, nm[i])
		}
	}
	# rows are counted and recycled over vectors and factors; objects of
	# other classes (dates and the like) are taken as they are
	n <- 0
	atomic <- logical(length(cols))
	for(i in seq(along = cols)) {
		atomic[i] <- is.atomic(cols[[i]])
		if(atomic[i]) n <- max(n, length(cols[[i]]))
	}
	if(length(cols) && !any(atomic)) n <- length(cols[[1]])
	if(!is.null(row.names)) {
		if(length(cols) && length(row.names) != n)
			stop(paste("row.names has", length(row.names), "names for", n, "rows"))
		n <- length(row.names)
	}
	else if(length(rn) == n) row.names <- rn
	else row.names <- seq(length = n)
	for(i in seq(along = cols)) {
		k <- length(cols[[i]])
		if(k == n || !atomic[i]) next
		if(k == 0 || n %% k != 0)
			stop(paste("variable \"", cn[i], "\" has ", k, " rows, which does not divide the ", n,
				" rows of the data frame", sep = ""))
		cols[[i]] <- cols[[i]][rep(seq(length = k), length = n)]
	}
	# a name given twice gets a suffix, so that no variable hides another
	for(i in seq(along = cn)) {
		k <- sum(cn[seq(length = i - 1)] == cn[i])
		if(k > 0) {
			j <- k
			while(any(cn == paste(cn[i], j, sep = "."))) j <- j + 1
			cn[i] <- paste(cn[i], j, sep = ".")
		}
	}
	# assigning by name gives each variable its name (the engine's list
	# lookups read it there)
	x <- list()
	for(i in seq(along = cols)) x[[cn[i]]] <- cols[[i]]
	attr(x, "row.names") <- as.character(row.names)
	oldClass(x) <- "data.frame"
	x
}
# A data frame's dimensions: its rows (counted by its row names) and its
# variables, so that nrow() and ncol() answer for frames as for matrices.
dim.data.frame <- function(x) c(length(attr(x, "row.names")), length(x))
as.matrix <- function(x) UseMethod("as.matrix")
as.matrix.default <- function(x)
{
	if(length(dim(x)) == 2) return(x)
	m <- mode(x)
	# (what holds no values, a call or a function, is refused against the
	# call that wanted a matrix of it)
	if(m != "numeric" && m != "character" && m != "logical" && m != "complex" && m != "NULL" &&
	   !(m == "list" && is.list(x))) {
		frame.attr("name.caller") <- T
		stop(paste("cannot make a matrix of an object of ", if(m == "list") "class" else "mode", " \"",
			if(m == "list") class(x)[1] else m, "\"", sep = ""))
	}
	matrix(x, length(x), 1)
}
# A numeric matrix when every variable is numeric or logical, else a
# character one; a factor gives the texts of its levels, a matrix variable
# one column per column.
as.matrix.data.frame <- function(x)
{
	n <- length(attr(x, "row.names"))
	cols <- list()
	cn <- character(0)
	num <- T
	nm <- names(x)
	for(i in seq(along = x)) {
		xi <- x[[i]]
		xi <- if(is.factor(xi)) .factor.texts(xi) else unclass(xi)
		if(!(is.numeric(xi) || is.logical(xi))) num <- F
		if(length(dim(xi)) == 2) {
			xn <- dimnames(xi)[[2]]
			if(is.null(xn)) xn <- paste(nm[i], seq(length = dim(xi)[2]), sep = ".")
			for(j in seq(length = dim(xi)[2])) {
				cols[[length(cols) + 1]] <- xi[, j]
				cn <- c(cn, xn[j])
			}
		}
		else {
			cols[[length(cols) + 1]] <- xi
			cn <- c(cn, nm[i])
		}
	}
	v <- if(num) logical(0) else character(0)
	for(i in seq(along = cols)) {
		ci <- as.vector(cols[[i]])
		if(length(ci) != n) stop(paste("variable \"", cn[i], "\" has ", length(ci),
			" rows, not the ", n, " of the data frame", sep = ""))
		v <- c(v, if(num) ci else as.character(ci))
	}
	m <- matrix(v, n, length(cols))
	dimnames(m) <- list(attr(x, "row.names"), if(length(cn)) cn)
	m
}

# Model matrices.
model.matrix <- function(object, ...) UseMethod("model.matrix")
model.matrix.default <- function(object, data = NULL, contrasts = NULL, ...)
{
	t <- if(inherits(object, "terms")) object else terms(object, data = data)
	if(is.null(data)) data <- model.frame(t)
	else if(!inherits(data, "model.frame")) data <- model.frame(t, data, ...)
	# a model without terms (y ~ 1, y ~ -1) has no factors for the compiled
	# builder: its matrix is the intercept column alone, or no column
	if(!length(attr(t, "term.labels"))) {
		rn <- attr(data, "row.names")
		n <- length(rn)
		assign <- list()
		if(attr(t, "intercept") > 0) {
			assign[["(Intercept)"]] <- as.integer(1)
			return(.model.matrix.make(rep(1, n), c(n, 1), attr(t, "formula"), as.integer(0),
				"(Intercept)", assign, list(rn, "(Intercept)"), list()))
		}
		return(.model.matrix.make(double(0), c(n, 0), attr(t, "formula"), integer(0),
			character(0), assign, list(rn, NULL), list()))
	}
	opt <- options("contrasts")[[1]]
	if(is.null(opt)) opt <- c("contr.helmert", "contr.poly")
	.Internal(model.matrix(t, data, opt, attr(data, "row.names"), attr(t, "intercept") > 0,
		contrasts), "do_model_matrix", T, 0)
}
.model.matrix.make <- function(x, dims, formula, order, labels, assign, dimnames, contrasts)
{
	dim(x) <- dims
	oldClass(x) <- c("model.matrix", "matrix")
	attr(x, "formula") <- formula
	attr(x, "order") <- order
	attr(x, "term.labels") <- labels
	attr(x, "assign") <- assign
	dimnames(x) <- dimnames
	attr(x, "contrasts") <- contrasts
	x
}

# Contrast functions: the columns that code a factor's levels.
# n is the number of levels, or the levels themselves.
.contr.levels <- function(n, contrasts)
{
	if(!.one.flag(contrasts)) { frame.attr("name.caller") <- T; stop("contrasts must be TRUE or FALSE") }
	if(length(n) == 1 && is.numeric(n)) {
		if(!.one.count(n, 1)) { frame.attr("name.caller") <- T; stop("n must be one whole number of levels (1 or more), or the levels") }
		return(seq(length = n))
	}
	if(length(n) < 1 || !.atomic.data(n)) { frame.attr("name.caller") <- T; stop("n must be one whole number of levels (1 or more), or the levels") }
	n
}
contr.helmert <- function(n, contrasts = T)
{
	n <- .contr.levels(n, contrasts)
	k <- length(n)
	if(!contrasts) {
		m <- matrix(0, k, k)
		for(i in seq(length = k)) m[i, i] <- 1
		dimnames(m) <- list(as.character(n), as.character(n))
		return(m)
	}
	m <- matrix(0, k, k - 1)
	for(j in seq(length = k - 1)) {
		m[seq(length = j), j] <- -1
		m[j + 1, j] <- j
	}
	dimnames(m) <- list(as.character(n), NULL)
	m
}
contr.poly <- function(n, contrasts = T)
{
	n <- .contr.levels(n, contrasts)
	k <- length(n)
	x <- seq(length = k)
	if(!contrasts) return(contr.helmert(n, F))
	# orthonormal polynomials in 1..k, built by the three-term (Lanczos)
	# recurrence: each column is the centred scores times the one before,
	# orthogonalised twice against all earlier columns and scaled to unit
	# length, its last entry positive.  (A QR of the power columns loses
	# digits fast: its condition grows like k^k.)
	sc <- x - mean(x)
	q <- matrix(0, k, k)
	q[, 1] <- 1 / sqrt(k)
	for(j in seq(length = k - 1)) {
		v <- sc * q[, j]
		qj <- q[, 1:j, drop = F]
		v <- v - qj %*% (t(qj) %*% v)
		v <- v - qj %*% (t(qj) %*% v)
		# the scores are symmetric about their mean: odd degrees are
		# odd (0 in the middle exactly), even degrees even
		v <- if(j %% 2 == 1) (v - rev(v)) / 2 else (v + rev(v)) / 2
		v <- v / sqrt(sum(v^2))
		if(v[k] < 0) v <- -v
		q[, j + 1] <- v
	}
	m <- q[, -1, drop = F]
	nm <- c(".L", ".Q", ".C")
	if(k > 4) nm <- c(nm, paste("^", 4:(k - 1), sep = ""))
	dimnames(m) <- list(as.character(n), nm[seq(length = k - 1)])
	m
}

# The assign list of a model matrix after columns are dropped.
assign.sub <- function(assign, keep) .Internal(assign.sub(assign, keep), "S_assign_sub", T, 0)
.named.vector <- function(x, names)
{
	names(x) <- names
	x
}

# Nonlinear least squares: the parameters and the data live in a frame of
# their own; setup_nonlin reads them there and do_nls iterates.  algorithm
# "default" is Gauss-Newton on the residuals; "plinear" fits the columns
# the right side returns as conditionally linear terms.
nls <- function(formula, data = list(), start, control = list(), algorithm = "default", trace = F)
{
	pnames <- names(start)
	if(!length(start)) stop("start must give a starting value for each parameter")
	if(length(pnames) != length(start) || any(pnames == "")) stop("start must be a named list")
	plinear <- algorithm == "plinear"
	# a one-sided formula (~ expression) gives the residuals themselves
	if(length(formula) == 2) {
		if(plinear) stop("the \"plinear\" algorithm needs a response: y ~ expression")
		lhs <- NULL
		rhs <- formula[[2]]
		model <- call("~", rhs)
	}
	else {
		lhs <- formula[[2]]
		rhs <- formula[[3]]
		model <- if(plinear) call("~", rhs) else call("~", call("-", lhs, rhs))
	}
	vals <- list()
	nd <- names(data)
	for(i in seq(along = nd)) vals[[nd[i]]] <- data[[i]]
	for(i in seq(along = pnames)) vals[[pnames[i]]] <- as.double(start[[i]])
	vals[[".parameters"]] <- pnames
	fr <- new.frame(vals, T)
	dims <- .C("setup_nonlin", integer(5), list(model), fr)[[1]]
	npar <- dims[1]
	n <- dims[3]
	q <- 0
	if(plinear) {
		y <- eval(lhs, vals)
		q <- n %/% length(y)
		n <- length(y)
	}
	ctl <- list(maxiter = 50, tol = 1e-05, minFactor = 1/1024)
	for(nm in names(control)) ctl[[nm]] <- control[[nm]]
	# each a number the routine can use: an infinite limit is no limit (the
	# largest the routine counts to), an infinite tolerance or step factor
	# means nothing
	for(nm in c("maxiter", "tol", "minFactor")) {
		c1 <- ctl[[nm]]
		if(!is.numeric(c1) || length(c1) != 1 || is.na(c1) || (nm != "maxiter" && abs(c1) == Inf))
			stop(paste("control value", nm, if(nm == "maxiter") "must be one number" else "must be one finite number"))
	}
	if(ctl$maxiter == Inf) ctl$maxiter <- 2^62
	tr <- if(is.function(trace)) trace else if(trace) "trace.nls" else NULL
	# the work area (residuals and gradient out, the response in for
	# "plinear") goes in unnamed, so that it is not copied on the way
	z <- .C("do_nls", as.double(c(unlist(start), double(q))), as.integer(c(npar, dims[2], n, q)),
		as.double(c(if(plinear) 1 else 0, ctl$maxiter, ctl$minFactor, ctl$tol, 0)),
		if(plinear) c(as.double(y), double(n * npar + n * q)) else double(n + n * npar), list(tr))
	theta <- z[[1]]
	# a parameter of several values names each: b1, b2, ...
	nm <- character(0)
	for(i in seq(along = pnames))
		nm <- c(nm, if(length(start[[i]]) == 1) pnames[i]
			else paste(pnames[i], seq(along = start[[i]]), sep = ""))
	if(plinear) nm <- c(nm, paste(".lin", seq(length = q), sep = ""))
	names(theta) <- nm
	r <- z[[4]][seq(length = n)]
	clear.frame(fr)
	code <- z[[3]][5]
	if(code != 0) warning(.nls.failure(code, ctl))
	list(parameters = theta, residuals = r, convergence = code, formula = formula)
}
# What a convergence code other than 0 says: the fit returned is where
# the iterations stopped, not a converged one.
.nls.failure <- function(code, ctl)
	paste("nls did not converge:", switch(code,
		paste("the step factor fell below the minimum (", ctl$minFactor,
			") before the sum of squares decreased", sep = ""),
		paste("the iteration limit (", ctl$maxiter, ") was reached", sep = ""),
		"the gradient or model matrix is rank deficient",
		"the projection of the gradient failed",
		"the projected gradient is rank deficient"))
trace.nls <- function(inner.outer, iteration, step.factor, conv.criterion, objective, parameters, increment)
{
	if(!.one.number(inner.outer)) stop("inner.outer must be one number: 1 for the outer iterations")
	if(inner.outer == 1) cat(objective, ":", parameters, "\n")
	0
}

# The sigma-restriction design matrix and column products (compiled), and
# the pieces they are returned in.
sigma.model.matrix <- function(frame, sigma = T) .Call("S_ModelMatrix", frame, sigma)
column.prods <- function(x, y, flags = 0)
{
	if(!.numeric.data(flags)) stop("flags must be numbers")
	.Call("S_ColumnProds", x, y, as.integer(flags))
}
.sigma.model.matrix <- function(x, dims, labels, formula, order, intercept, variables, term.labels,
	table, table.dims, assign)
{
	dim(x) <- dims
	dimnames(x) <- list(NULL, labels)
	dim(table) <- table.dims
	list(X = x, formula = formula, order = order, intercept = intercept, variables = variables,
		termLabels = term.labels, termsTable = table, termIndicies = assign)
}
.column.prods.matrix <- function(x, dims, labels)
{
	dim(x) <- dims
	if(!is.null(labels)) dimnames(x) <- list(NULL, labels)
	x
}
