# The "stat" chapter: its functions join as their routines are built.

# Checks that the wrappers of compiled routines make of what they hand on:
# the routines read a count or a setting as one value and check nothing.
# One finite number; one whole number of at least `least`; one positive number.
.one.number <- function(x) is.numeric(x) && length(x) == 1 && !is.na(x) && abs(x) < Inf
.one.count <- function(x, least = 0) .one.number(x) && x == round(x) && x >= least && x < 2^31
.one.positive <- function(x) .one.number(x) && x > 0
# One logical value (or a number standing for one), not NA.
.one.flag <- function(x) length(x) == 1 && (is.logical(x) || is.numeric(x)) && !is.na(x)
# One text, not NA.
.one.text <- function(x) length(x) == 1 && is.character(x) && !is.na(x)
# Compiled routines that work in single precision read a finite number
# beyond its range (magnitudes above 3.4e38) as Inf: the message naming
# the argument when x holds one, else NULL.
.single.fault <- function(x, name)
{
	if(!is.numeric(x) || is.list(x)) return(NULL)
	v <- abs(as.vector(x))
	v <- v[!is.na(v)]
	if(!any(v > 3.4028234663852886e+38 & v < Inf)) return(NULL)
	paste(name, if(length(x) == 1) "is" else "has values", "beyond single precision (about 3.4e38)")
}
# Stops at the first of the arguments named that has such values, the
# message given against the caller's call.
.single.check <- function(...)
{
	frame.attr("name.caller") <- T
	a <- list(...)
	for(nm in names(a)) if(length(problem <- .single.fault(a[[nm]], nm))) stop(problem)
	invisible()
}
# Data that as.numeric takes: numbers, logical values, texts, or a list of
# single values (a data frame of one row); what else a function is given
# as data it refuses in its own words.
.numeric.data <- function(x)
{
	m <- mode(x)
	if(m == "numeric" || m == "logical" || m == "character" || m == "complex" || m == "NULL") return(T)
	if(m != "list") return(F)
	for(el in x) if(length(el) != 1 || mode(el) == "list") return(F)
	T
}
# Values that can be matched and sorted: numbers, texts, logical or complex
# values (NULL for none).
.atomic.data <- function(x)
{
	m <- mode(x)
	m == "numeric" || m == "logical" || m == "character" || m == "complex" || m == "NULL"
}
# Whole numbers, each from `from` to `to` (none missing).
.whole.in <- function(x, from, to) is.numeric(x) && !any(is.na(x)) && all(x == round(x) & x >= from & x <= to)
