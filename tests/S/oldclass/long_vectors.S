v <- paste("k", 1:400, sep = "")
x <- 1
class(x) <- v
length(oldClass(x))
inherits(x, "k400")
is(x, "k400")
extends("k1", "k400")
extends("k400", "k1")
extends("k200", "k399")
f <- function(x) UseMethod("f")
f.k200 <- function(x) cat("f.k200:", length(.Class), "classes from", .Class[1], "to", .Class[length(.Class)], "\n")
f(x)
w <- paste("w", 1:2000, sep = "")
y <- 1:3
oldClass(y) <- w
length(oldClass(y))
is(y, "w2000")
extends("w1999", "w2000")
extends("w2000", "w1999")
f.w1500 <- function(x) cat("f.w1500:", length(.Class), "classes from", .Class[1], "to", .Class[length(.Class)], "\n")
f(y)
z <- 1:1000000
class(z) <- z
oldClass(z)
z[3]
