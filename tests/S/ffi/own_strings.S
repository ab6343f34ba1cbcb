# Character data handed to compiled code is the call's own copy: routines may
# write into their strings, and a coercion from logical gives the constant
# texts "TRUE", "FALSE" and "NA" (writing into them ended the session).
x <- .C("S_mktempx", as.character(T))
x
as.character(c(T, F, NA))
.Fortran("eatblz", as.character(NA))[[1]]
.Fortran("eatblz", as.character(F))[[1]]
# the caller's vector keeps its strings; the result holds the routine's
y <- c("a b c", "d e")
z <- .Fortran("eatblz", y[1])[[1]]
z
y
# a vector of a function's frame, passed on by a function it calls
f <- function() {
	v <- paste("p", "q", "r")
	g <- function(w) .Fortran("eatblz", w)[[1]]
	r <- g(v)
	c(v, r)
}
f()
# strings shared between two vectors: only the result changes
s <- rep(as.character(T), 3)
t <- s
u <- .C("S_mktempx", s)[[1]]
u
s
t
