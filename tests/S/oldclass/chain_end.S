# NextMethod at the end of a chain whose generic is written in S: the
# generic itself is the last resort, and dispatching from it again must
# not start the chain over (it went round to the nesting limit).
g <- function(x, ...) UseMethod("g")
x <- structure(1, class = c("b", "a"))
g.b <- function(x, ...) { cat("g.b\n"); NextMethod() }
g(x)
g.a <- function(x, ...) { cat("g.a\n"); NextMethod() }
g(x)
g.default <- function(x, ...) { cat("g.default\n"); NextMethod() }
g(x)
g(2)
# A chain that ends in a method not calling NextMethod is unchanged.
g.default <- function(x, ...) { cat("g.default ends\n"); 3 }
g(x)
# The session goes on.
1 + 1
