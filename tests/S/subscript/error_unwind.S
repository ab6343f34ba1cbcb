# Subscript errors inside functions unwind without freeing index vectors twice:
# the session goes on with sound storage afterwards.
f <- function(a) "a"[[c(1, NA)]]
f(1)
f(2)
l <- list(list(1, 2), 3)
g <- function(x) x[[list(1:2)]]
g(l)
h <- function(x) { on.exit(cat("leaving h\n")); x[[c(1, 2), 3]] }
h(matrix(1:6, 2))
unlist(list(1, "b"))
paste("a", 1:3)
l[[c(1, 2)]]
