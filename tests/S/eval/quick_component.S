# .C(...)[[k]] with a constant k: component k alone is the value; the
# others and the list go back.  Every other form takes the general way.
x <- c(1, 2, 3)
f <- function(v, k) {
  a <- .C("dscal_", as.integer(length(v)), as.double(k), as.double(v), as.integer(1))[[3]]
  n <- .C("dscal_", as.integer(length(v)), as.double(k), as.double(v), as.integer(1))[[1]]
  s <- .C("dscal_", as.integer(length(v)), as.double(k), v + 1, as.integer(1))[[3]]
  list(a, n, s, v)
}
f(x, 2)
x
for (i in 1:300) r <- f(x, i)
r
x
# an integer position, a double position, and one past the end
.C("dscal_", as.integer(2), as.double(4), as.double(c(1, 2)), as.integer(1))[[2]]
.C("dscal_", as.integer(2), as.double(4), as.double(c(1, 2)), as.integer(1))[[3L]]
.C("dscal_", as.integer(2), as.double(4), as.double(c(1, 2)), as.integer(1))[[5]]
"after"
# one .C inside another's arguments
.C("dscal_", as.integer(2), .C("dscal_", as.integer(1), as.double(3), as.double(2), as.integer(1))[[3]],
   as.double(c(1, 2)), as.integer(1))[[3]]
# the same data held by two names: the component is a copy
w <- c(7, 8)
w2 <- w
g <- function() .C("dscal_", as.integer(2), as.double(10), w, as.integer(1))[[3]]
g()
w
w2
# a local .C that is not the interface
m <- function() { .C <- function(...) list(1, "b", 3); .C("dscal_")[[2]] }
m()
# a missing value stops the call; the next one is whole again
h <- function(a) .C("dscal_", as.integer(2), as.double(a), as.double(c(1, 2)), as.integer(1))[[3]]
h(NA)
h(5)
"after"
