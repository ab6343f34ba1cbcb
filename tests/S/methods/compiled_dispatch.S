# A standard generic called from loops and functions that run compiled: the
# method is the one the generic's table holds for the arguments' classes,
# a signature not met yet is left to the ordinary dispatch, and changes to
# the table show at once.
setClass("A", representation(x = "numeric"))
setClass("B", representation("A"))
setGeneric("comb", function(e1, e2) standardGeneric("comb"))
setMethod("comb", signature("A", "A"), function(e1, e2) 1)
a <- new("A", x = 1)
b <- new("B", x = 2)
s <- 0
for (i in 1:3) s <- s + comb(b, a)
s
s <- 0
for (i in 1:3) s <- s + comb(a, a)
s
setMethod("comb", signature("B", "A"), function(e1, e2) 2)
s <- 0
for (i in 1:4) s <- s + comb(if (i %% 2 == 0) a else b, a)
s
tot <- function(p, q, n) { t <- 0; for (i in 1:n) t <- t + comb(p, q); t }
tot(b, a, 3)
w <- function(p) comb(p, a) * 10
w(a)
w(b)
{
	r1 <- tot(b, a, 2)
	setMethod("comb", signature("B", "A"), function(e1, e2) 5)
	r2 <- tot(b, a, 2)
	c(r1, r2)
}
removeMethod("comb", signature("B", "A"))
tot(b, a, 2)
# a method that does not compile, and one giving back an argument
setMethod("comb", signature("B", "B"), function(e1, e2) length(.Generic) + 1)
s <- 0
for (i in 1:2) s <- s + comb(b, b)
s
setMethod("comb", signature("A", "A"), function(e1, e2) e2)
for (i in 1:2) r <- comb(a, b)
r@x
# numbers: the ordinary dispatch
setMethod("comb", signature("numeric", "numeric"), function(e1, e2) e1 - e2)
s <- 0
for (i in 1:3) s <- s + comb(i * 2, 1)
s
# the generic set again with other formals within one top-level expression
{
	t1 <- tot(b, b, 1)
	setGeneric("comb", function(u, v) standardGeneric("comb"))
	setMethod("comb", signature("B", "B"), function(u, v) 9)
	t2 <- tot(b, b, 1)
	c(t1, t2)
}
# a signature first met in a later pass, and one with no method at all
setClass("C", representation("B"))
cc <- new("C", x = 3)
setMethod("comb", signature("B", "B"), function(u, v) 6)
s <- 0
for (i in 1:4) s <- s + comb(if (i > 2) cc else b, b)
s
setGeneric("only", function(e1) standardGeneric("only"))
setMethod("only", signature("B"), function(e1) 1)
s <- 0
for (i in 1:2) s <- s + only(b)
s
for (i in 1:2) s <- s + only(a)
s
