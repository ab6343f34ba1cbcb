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
# the other arguments: shared data is copied for the routine alone, a new
# vector is written in place; a long one takes the general way
z <- c(1.5, 2.5)
.C("dscal_", as.integer(2), as.double(3), z, as.integer(1))[[2]]
z
.C("dscal_", as.integer(2), as.double(3), z + 0, as.integer(1))[[1]]
.C("dcopy_", as.integer(2), z, as.integer(1), as.double(c(0, 0)), as.integer(1))[[4]]
z
zz <- as.double(1:300)
.C("dscal_", as.integer(300), as.double(2), zz, as.integer(1))[[1]]
sum(zz)
cp <- function(u, k) { for (j in 1:k) w <- .C("dcopy_", as.integer(length(u)), u * j, as.integer(1), u, as.integer(1))[[4]]; list(w, u) }
cp(z, 3)
z
# a missing value stops the call; the next one is whole again
h <- function(a) .C("dscal_", as.integer(2), as.double(a), as.double(c(1, 2)), as.integer(1))[[3]]
h(NA)
h(5)
"after"
