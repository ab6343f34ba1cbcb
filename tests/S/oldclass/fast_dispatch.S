# Generics whose body is UseMethod alone, with methods simple enough to run
# compiled: every change of what the call finds shows at once, and whatever
# a method can see stays as the ordinary call gives it.
area <- function(s) UseMethod("area")
area.sq <- function(s) 1
area.shape <- function(s) 2
area.default <- function(s) 3
x <- structure(1, class = "sq")
y <- structure(1, class = c("tri", "shape"))
for (i in 1:3) r <- area(x)
r
area(y)
area(5)
area("a")
# a local value and a constant actual
f <- function() { z <- y; area(z) }
f()
area(structure(2, class = "sq"))
# an argument not yet evaluated in the caller
g <- function(w) area(w)
g(x)
g(y)
# redefined between calls, and within one top-level expression
area.sq <- function(s) 10
area(x)
{
	print(area(x))
	area.sq <- function(s) 11
	print(area(x))
}
area(x)
for (i in 1:3) {
	if (i == 2) area.sq <- function(s) 12
	print(area(x))
}
# a method defined for an earlier class, then removed
area.tri <- function(s) 4
area(y)
rm(area.tri)
area(y)
rm(area.sq)
area(x)
# a method that gives its argument back: the object, class and all
area.sq <- function(s) s
area(x)
# NextMethod from the method, to a method that runs compiled
area.sq <- function(s) c(NextMethod(), .Generic, .Class)
x2 <- structure(1, class = c("sq", "shape"))
area(x2)
# what the method sees of its frame
area.tri <- function(s) c(nargs(), .Generic, .Class)
area(y)
area.tri <- function(s) {
	on.exit(cat("left\n"))
	4
}
area(y)
# missing and extra arguments
area()
area(x, 2)
# arguments by name, out of order; the method's own formal names differ
dist <- function(a, b) UseMethod("dist")
dist.k <- function(a, b) b * 10
dist.j <- function(p, q) q
k <- structure(1, class = "k")
j <- structure(1, class = "j")
dist(b = 2, a = k)
dist(k, 3)
dist(b = 7, a = j)
dist(j, b = 8)
dist(a = 2, b = k)
# "..." in the generic, and passed on by a caller
dots <- function(x, ...) UseMethod("dots")
dots.sq <- function(x, ...) 5
dots(x)
dots(x, 1, 2)
pass <- function(...) area(...)
area.sq <- function(s) 6
pass(x)
# a method calling another function, which is then defined again
area.sq <- function(s) twice(3)
twice <- function(v) v * 2
area(x)
twice <- function(v) v + v + 1
area(x)
for (i in 1:2) print(area(x))
