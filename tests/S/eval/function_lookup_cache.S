# The function a name stands for is found again at every call: the frames
# come first (a local, an argument, a default, frame 1), and what the search
# list gave is kept only until an assignment, a removal, an attach or a
# detach changes it.
nchar("abc")
m <- function() { nchar <- function(x) "local"; nchar("abc") }
for (i in 1:2) print(c(nchar("abc"), m(), nchar("ab")))
nl <- function() { nchar <- 3; nchar("abc") }
nl()
ap <- function(nchar) nchar("abc")
ap(function(x) "argument")
nchar("abcd")
ad <- function(nchar = function(x) "default") nchar("abc")
ad()
ad(function(x) "given")
ue <- function(f) { f; c(f(2), f(3)) }
ue(function(x) x * 10)
ue(sqrt)
# Frame 1 of a task masks the search list while it holds the name.
{ print(nchar("abc")); nchar <- function(x) "frame one"; print(nchar("abc")) }
nchar("abc")
rm(nchar)
nchar("abc")
# Changes in the middle of a loop.
for (i in 1:4) {
  if (i == 2) assign("nchar", function(x) "working", where = 1)
  if (i == 3) remove("nchar", where = 1)
  if (i == 4) attach(list(nchar = function(x) "attached"), name = "masking")
  print(nchar("abc"))
}
detach("masking")
nchar("abc")
# A function that becomes a generic between calls.
k <- function(x) "plain"
for (i in 1:2) print(k(1))
setGeneric("k", function(x) standardGeneric("k"))
setMethod("k", "numeric", function(x) "numeric method")
for (i in 1:2) print(k(1))
# A function with attributes (a structure, which the look-up does not keep)
# is found again in later tasks and in loops.
ff <- function(x) paste("with attribute", x)
attr(ff, "note") <- "n"
ff(1)
ff(2)
for (i in 3:4) print(ff(i))
ff(5)
