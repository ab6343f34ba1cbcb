# .C, as.integer, as.double and [[ through the quick call: the routine
# writes into new data only (data that something else holds is copied
# first), a vector already of the mode asked is the value itself, and a
# component of a new list is taken with the rest given back.
x <- as.double(1:3)
y <- .C("dscal_", as.integer(3), as.double(2), x, as.integer(1))[[3]]
x
y
f <- function(v) { n <- length(v); a <- 10 * n; w <- .C("dscal_", as.integer(n), as.double(a), as.double(v), as.integer(1))[[3]]; list(n = n, a = a, w = w, v = v) }
r <- f(x)
r
x
for (i in 1:200) r <- f(x)
r$w
x
# a new vector (from arithmetic, or converted) is written in place
g <- function(v) .C("dscal_", as.integer(length(v)), as.double(3), v + 0, as.integer(1))[[3]]
g(x)
x
.C("dscal_", as.integer(2), as.double(5), as.double(1:2), as.integer(1))[[3]]
# one vector passed twice, and held by a second name
z <- c(1.5, 2.5)
z2 <- z
r <- .C("dscal_", as.integer(2), as.double(2), z, as.integer(1))
r[[3]]
r[[1]]
z
z2
# the call in a loop at top level, its subscript a constant of the loop
for (i in 1:3) s <- .C("dscal_", as.integer(3), as.double(i), x, as.integer(1))[[3]]
s
x
for (i in 1:3) u <- list(i, x * i, "a")[[2]]
u
list(p = 1, q = "b")[[2]]
# as.integer and as.double of a vector of that mode: the same values, and a
# change to either copies it
v <- c(4, 5, 6)
h <- function(v) { w <- as.double(v); w[1] <- 99; list(w, v, as.integer(as.integer(2:3))) }
h(v)
v
k <- c(a = 1, b = 2)
as.double(k)
k
as.integer(c(a = 1, b = 2))
as.integer(c(1.5, 2.5))
# of a constant of that mode: a value of its own, the constant unchanged
k5 <- function() { z <- as.integer(5); w <- as.double(2.5); z[1] <- z[1] + 1; w[1] <- w[1] * 2; c(z, w) }
k5()
k5()
for (i in 1:3) q <- as.integer(7)
q + 1
# as.double of an integer vector something holds: a new vector of doubles
dd <- function() { i <- c(-3L, 0L, 7L); d <- as.double(i); d[1] <- d[1] / 2; j <- c(1L, NA); list(d, i, as.double(i) / 4, as.double(j), is.double(as.double(i))) }
dd()
# controls and errors
.C("dscal_", as.integer(2), NA, as.double(1:2), as.integer(1))
.C("dscal_", as.integer(2), as.double(2), c(1.5, NA), as.integer(1))
"after"
