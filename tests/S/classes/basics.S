setClass("A", representation(a = "numeric"))
x <- new("A", a = 1)
x@a
is(x, "A")
setClass("B", representation(b = "character"), contains = "A")
y <- new("B", a = 2, b = "hi")
y@a
y@b
is(y, "A")
is(new("B"), "A")
extends("B", "A")
extends("A", "B")
is(y)
slotNames("B")
new("B")@a
x@a <- quote(f(z))
new("A", b = 1)
x@a <- 1:3
x@a
x@a <- NULL
x@a
z <- list(a = 5)
class(z) <- "A"
z@a
is(z, "A")
class(z) <- NULL
z
existsClass("A")
existsClass("Nothing")
exists("C#A", where = 0, meta = 1)
removeClass("A")
existsClass("A")
