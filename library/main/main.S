# The "main" chapter: its functions join as their routines are built.

# The ratio of a circle's circumference to its diameter, to double precision.
pi <- 3.141592653589793

# Small vector utilities written in S over subscripting.
rev <- function(x) if(length(x) > 0) x[length(x):1] else x
which <- function(x)
{
	if(!is.logical(x)) stop("argument to which() is not logical")
	if(length(x) == 0) return(integer(0))
	i <- seq(along = x)[!is.na(x) & x]
	nm <- names(x)
	if(!is.null(nm)) names(i) <- nm[i]
	i
}
