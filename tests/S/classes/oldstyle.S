x <- 1:3
class(x) <- c("a", "b")
class(x)
attr(x, "class")
is(x, "b")
is(x, "a")
is(x, "c")
extends("a", "b")
extends("b", "a")
is(x)
y <- 1
class(y) <- c("d", "e", "d")
extends("d", "e")
extends("e", "d")
u <- 1
class(u) <- c("f", "g")
w <- 2
class(w) <- c("f", "g", "h")
attr(w, "class")
extends("f", "h")
extends("g", "h")
oldClass(x)
inherits(x, "b")
print.b <- function(x, ...) cat("a method of b\n")
x
