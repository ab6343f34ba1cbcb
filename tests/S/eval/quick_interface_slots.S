# .C's arguments made for the call alone (a conversion's new vector, a
# constant's header copy) become the argument list's slots themselves; a
# new vector whose slot holds its last count goes back when the call ends;
# the component copied for the call is the value, counted by nothing.
f1 <- function(v, m) .C("dscal_", as.integer(length(v)), as.double(m), as.double(v), as.integer(1))[[3]]
xx <- c(1.5, 2, -3)
f1(xx, 4)
xx
yy <- f1(xx, 3)
yy[1] <- 100
yy
xx
# the wanted argument itself a conversion's new vector
f2 <- function(iv) .C("dscal_", as.integer(length(iv)), as.double(2.5), as.double(iv), as.integer(1))[[3]]
ii <- 1:4
f2(ii)
ii
f2(ii)[4]
# the whole list: every argument's value as the routine left it
g3 <- function(p) { j <- as.integer(2); .C("dscal_", j, as.double(p), as.double(c(j, j * 3)), as.integer(1)) }
r <- g3(5)
r
r[[3]][2] <- -1
r[[3]]
g3(5)[[3]]
# the copy kept, changed, and handed back beside the original
f4 <- function(x) { y <- .C("dscal_", as.integer(3), as.double(2), as.double(x), as.integer(1))[[3]]; y[2] <- 0; list(y = y, x = x) }
f4(c(1, 2, 3))
# an unwanted argument that is new data of the caller's making
f5 <- function(a, x) .C("dscal_", as.integer(2), a + 0, x, as.integer(1))[[3]]
f5(0.5, c(8, 6))
# many calls at top level and in a function, the sums worked by hand
s <- 0
for (i in 1:500) s <- s + .C("dscal_", as.integer(1), as.double(i), as.double(2), as.integer(1))[[3]]
s
h6 <- function(n) { t <- 0; for (i in 1:n) { d <- i; t <- t + .C("dscal_", as.integer(2), as.double(d), as.double(c(1, -1)), as.integer(1))[[3]] }; t }
h6(300)
# an error in a constant made for the call, then the same call sound
.C("dscal_", as.integer(1), as.double(NaN), as.double(1), as.integer(1))[[3]]
.C("dscal_", as.integer(1), as.double(7), as.double(1), as.integer(1))[[3]]
f1(xx, 2)
# a call with another number of arguments, and one with settings of its own
.C("dscal_", as.integer(1), as.double(2), as.double(1))[[3]]
.C("dscal_", as.integer(2), as.double(NA), as.double(c(3, 4)), as.integer(1), NAOK = T)[[3]]
.C("dscal_", as.integer(2), as.double(-1), as.double(c(3, 4)), as.integer(1))[[3]]
# slot headers of held values and constants made on the stack with the
# list; a classed first argument (a structure) sends the list, and those
# headers with their counts, to the frame's storage for its method
n <- as.integer(2)
d <- c(1.5, -2)
cl <- structure(as.integer(2), class = "zz")
w <- function(k) .C("dscal_", k, as.double(3), as.double(d), as.integer(1))[[3]]
w(n)
w(cl)
n
d
q <- function(v) { for (i in 1:3) r <- .C("dscal_", as.integer(2), as.double(i), as.double(v), as.integer(1))[[3]]; v[1] <- 0; list(r, v) }
q(d)
d
# a small conversion made for one argument alone (as.double of a local
# integer) with its data in room of the call's own: written in place, and
# moved to the frame's storage where it outlives the call (the whole list,
# the component wanted, a list for a method, a way that is not the
# scratch way)
big <- as.double(1:300)
cl <- structure(as.integer(2), class = "zz")
f1 <- function(m) { k <- m * 1; .C("dscal_", as.integer(1), as.double(k), as.double(c(2, 5)), as.integer(1)) }
r <- f1(3)
r
r[[2]][1] <- 0
r
f2 <- function(m) { k <- m * 1; .C("dscal_", as.integer(1), as.double(2), as.double(k), as.integer(1))[[3]] }
y <- f2(3)
y
y[1] <- 7
y
f3 <- function(m) { k <- m * 1; .C("dscal_", as.integer(2), as.double(k), as.double(big), as.integer(1))[[2]] }
f3(3)
f3b <- function(m) { k <- m * 1; .C("dscal_", as.integer(2), as.double(k), as.double(big), as.integer(1))[[4]] }
f3b(3)
f4 <- function(m) { k <- m * 1; .C("dscal_", as.integer(300), as.double(k), as.double(big), as.integer(1))[[3]][298:300] }
f4(3)
big[298:300]
f5 <- function(m) { k <- m * 1; .C("dscal_", cl, as.double(k), as.double(c(1, -1)), as.integer(1))[[3]] }
f5(3)
f6 <- function(m) { k <- m * 1; .C("dscal_", as.integer(1), as.double(k), as.double(NaN), as.integer(1))[[3]] }
f6(3)
f2(3)
f7 <- function(n) { s <- 0; for (i in 1:n) { k <- i * 1; s <- s + .C("dscal_", as.integer(2), as.double(k), as.double(c(1, 2)), as.integer(1))[[3]][2] + f2(i) }; s }
f7(300)
