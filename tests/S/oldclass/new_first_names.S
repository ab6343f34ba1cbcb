# New names put in front of a long class vector already registered: each
# new class extends every class of the vector, directly and through the
# chain of the next, and its paths go in at the usual order.  Placing
# each forward path read the whole old-style vector of its class for every
# path already at its distance, so one new name before 2000 classes took
# time in the cube of the length.
v <- paste("k", 1:2000, sep = "")
x <- 1
class(x) <- v
y <- 2
class(y) <- c("new", v)
z <- 3
class(z) <- c("n1", "n2", v[2:2000])
w <- 4
class(w) <- c("m1", v[1001:2000])
c(length(oldClass(y)), length(oldClass(z)), length(oldClass(w)))
c(inherits(y, "k1"), inherits(y, "k2000"), is(y, "k1000"), inherits(z, "k1"), is(z, "k2"), is(z, "n2"))
c(is(w, "k1000"), is(w, "k1001"), inherits(w, "new"), is(x, "new"))
c(extends("new", "k1"), extends("new", "k2000"), extends("k1", "new"), extends("n1", "n2"), extends("n2", "n1"))
c(extends("n1", "k1500"), extends("n2", "k1"), extends("m1", "k1000"), extends("m1", "k1001"))
f <- function(x) UseMethod("f")
f.k1500 <- function(x) cat("f.k1500:", length(.Class), "classes from", .Class[1], "to", .Class[length(.Class)], "\n")
f.n2 <- function(x) { cat("f.n2:", length(.Class), "classes from", .Class[1], "to", .Class[length(.Class)], "\n"); NextMethod() }
f(x)
f(y)
f(z)
f(w)
