# A generic whose body is standardGeneric alone, with methods simple enough
# to run compiled: exact and inherited matches, arguments by name, methods
# defined and removed between calls and within one top-level expression.
setClass("A", representation(x = "numeric"))
setClass("B", representation("A"))
setGeneric("comb", function(e1, e2) standardGeneric("comb"))
setMethod("comb", signature("A", "A"), function(e1, e2) 1)
a <- new("A", x = 1)
b <- new("B", x = 2)
for (i in 1:3) r <- comb(a, a)
r
comb(b, a)
comb(b, a)
comb(e2 = b, e1 = a)
setMethod("comb", signature("B", "A"), function(e1, e2) 2)
comb(b, a)
comb(a, a)
comb(a, b)
setMethod("comb", signature("A", "B"), function(e1, e2) 3)
comb(a, b)
comb(e2 = b, e1 = a)
comb(e2 = a, e1 = b)
removeMethod("comb", signature("B", "A"))
comb(b, a)
{
	r1 <- comb(b, a)
	setMethod("comb", signature("B", "A"), function(e1, e2) 4)
	invisible(r2 <- comb(b, a))
}
c(r1, r2)
# a local value in a function's frame, and an argument not yet evaluated
f <- function() { z <- b; comb(z, a) }
f()
g <- function(w) comb(w, w)
g(a)
# a method giving its argument back; one that reads .Generic
setMethod("comb", signature("A", "A"), function(e1, e2) e1)
comb(a, a)@x
setMethod("comb", signature("B", "B"), function(e1, e2) .Generic)
comb(b, b)
# basic classes
setMethod("comb", signature("numeric", "numeric"), function(e1, e2) e1 - e2)
comb(5, 2)
comb(e2 = 5, e1 = 2)
comb(5)
