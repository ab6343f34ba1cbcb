# substitute() takes its values from a list, from a data frame's columns
# or from a frame given by number; other numbers are refused by name.
substitute(a + b, list(a = 1, b = quote(z)))
substitute(x + y, data.frame(x = 1:2, y = c(10, 20)))
substitute(f(x, w), data.frame(x = c("p", "q")))
substitute(a, list())
substitute(a, 0)
g <- function() { v <- 3; h() }; h <- function() substitute(v * 2, 2); g()
substitute(a, -1)
substitute(a, 1e10)
substitute(a, NA)
substitute(a, list(1))
# A frame closed while a later one stays open has no variables to give.
h <- function() { A <- new.frame(list(a = 1)); B <- new.frame(list(b = 2)); give.frame(B); c(A, B) }
f <- function() { ab <- h(); print(substitute(a + b, ab[2])); substitute(a + b, ab[1]) }
f()
