# list(...) of names bound to plain vectors in the frame: each component is
# a value of its own, tagged as the actual was, and a change to the list or
# to the local afterwards copies the data the two share.
f <- function(x) {
  n <- length(x)
  a <- 2.5 * n
  s <- "u"
  r <- list(n = n, a, y = x, s = s)
  r$y[1] <- 100
  x[2] <- -1
  list(r, x, n, a)
}
v <- c(1, 2, 3)
f(v)
v
# the same local twice, in a loop whose lists are thrown away
g <- function(x) { y <- x * 2; for (i in 1:50) list(y, y); l <- list(p = y, q = y); l$q[3] <- 0; list(l, y) }
g(v)
# values the general way takes: with names, a list, a name starting with a
# capital, and an argument
h <- function(x) {
  k <- c(a = 1, b = 2)
  L <- list(1, "z")
  Up <- 7
  list(k = k, L, Up, x)
}
h(v)
