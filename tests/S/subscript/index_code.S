# x[i] and x[[i]] whose subscript runs code: x is taken first and its value
# is held while the subscript runs, so changing or removing x there leaves
# the value being subscripted as it was.
x <- c(10, 20, 30)
x[{x[1] <- 99; 1}]
x
x[[{x[2] <- -1; 2}]]
x
p <- function() { x <- c(1, 2, 3); a <- x[{x[1] <- 100; 1}]; c(a, x) }
p()
# (rm() also turns off printing of the value; frame 2 is the function's)
f <- function() { x <- c(4, 5, 6); x[{rm(x, frame = 2); 2}] }
v <- f()
v
g <- function() { u <- c("a", "b"); y <- u[[{rm(u, frame = 2); 2}]]; c(y, exists("u", frame = 2)) }
v <- g()
v
f2 <- function() { x <- c(4, 5, 6); x[{rm(x, frame = 2); c(3, 1)}] }
v <- f2()
v
# without frame, rm() removes from the working data
d <- function() { x <- c(4, 5, 6); x[{rm(x); 3}] }
v <- d()
v
exists("x")
x <- c(99, -1, 30)
r <- function() { u <- c("p", "q", "r"); u[{u <- 1:2; 3}] }
r()
# a component of a list, the same way
L <- list(1, "b", c(3, 4))
L[[{L[[1]] <- 100; 1}]]
L[[1]]
L[[{L[[3]][1] <- 0; 3}]]
L[[3]]
y <- L[[{1 + 2}]]
y[2] <- 7
L[[3]]
y
lf <- function() { L <- list(5, 6); L[[{rm(L, frame = 2); 2}]] }
v <- lf()
v
lg <- function(L, k) L[[k + 1]]
lg(list("p", "q"), 1)
# lazy arguments as the subscript (and as x): x is forced before the subscript
h <- function(v, n) v[n - 1]
h(c(7, 8, 9), 3)
k <- function(v, n) v[[n]]
cnt <- 0
k(c(1, 2, 3), {cnt <- cnt + 1; cnt + 1})
cnt
z <- c(1, 2, 3)
m <- function(v, n) v[n]
m(z, {z[2] <- 50; 2})
z
m({cat("v "); z}, {cat("n "); 2})
s <- function(n) { x <- 1:5; t <- 0; for (i in 1:n) t <- t + x[i %% 5 + 1]; t }
s(10)
# subscripts the direct way does not take
x[{0 - 1}]
x[{c(3, 1)}]
x[{5}]
x[{x > 0}]
(1:4)[{2}]
# an error in the subscript; x stays sound afterwards
e <- function(v) v[{stop("bad index"); 1}]
e(c(5, 6))
w <- c(1, 2)
e(w)
w[1] <- 3
w
q <- function() { x <- c(1, 2); x[{x[1] <- 7; stop("late")}] }
q()
x
