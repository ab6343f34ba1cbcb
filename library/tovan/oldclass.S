# Old-style classes and methods: a method is a function named
# generic.class, chosen by UseMethod along the object's class vector and
# passed on by NextMethod.  Both reach S_method with the call itself.

UseMethod <- function(generic, object, ...)
	.Internal(UseMethod(generic, object, ...), "S_method", F, 0)
NextMethod <- function(generic = NULL, ...)
	.Internal(NextMethod(generic, ...), "S_method", F, 1)

# The old-style class vector (NULL when the class is that of the mode).
oldClass <- function(x) .Call("s_old_class", x)
"oldClass<-" <- function(x, value)
{
	class(x) <- value
	x
}
unclass <- function(x)
{
	class(x) <- NULL
	x
}
inherits <- function(x, what, which = F)
{
	cl <- oldClass(x)
	if(is.null(cl)) cl <- class(x)
	if(!is.character(what) && !is.null(what) && !is.atomic(what)) stop("what must be class names")
	# (names and class vectors need none of match's checks of lists)
	m <- .Internal(match(what, cl, 0, F), "S_match", T, 0)
	if(which) m else any(m > 0)
}
