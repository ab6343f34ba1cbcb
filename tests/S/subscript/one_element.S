# x[i] with one positive position of a plain vector is taken directly; every
# other kind of subscript or object goes the general way.
x <- c(10, 20, 30)
x[2]
x[2.9]
x[3] + x[1]
y <- 1:1000
y[500]
y[1000]
l <- c(T, F, NA)
l[1]
l[3]
z <- c(1+2i, 3-1i)
z[2] == 3-1i
(1:10)[3]
h <- function() { v <- 11:20; k <- 4; v[k] }
h()
g <- function(v) { s <- 0; for (k in 1:3) s <- s + v[k]; s }
g(c(1.5, 2.5, 3))
# the general way: out of range, zero, negative, NA, empty, named arguments
x[4]
y[1001]
length(y[0])
x[-1]
x[NA][2]
x[]
x[2, drop = F]
c("a", "b")[2]
v <- c(1, 2)
names(v) <- c("a", "b")
names(v[2])
m <- matrix(1:6, 2)
m[5]
# the arguments are evaluated in order, x first
f <- function(v, i) v[i]
f({cat("a\n"); c(5, 6, 7)}, {cat("b\n"); 3})
w <- c(1, 2, 3)
w[{w[1] <- 100; 1}]
w
# methods and a user's own "[" are still found
a <- 5
class(a) <- "money"
"[.money" <- function(x, i) { cat("[.money\n"); unclass(x)[i] }
a[1]
"[" <- function(x, ...) "mine"
x[2]
rm("[")
x[2]
# x[[i]] of a plain vector
x[[2]]
x[[3.0]]
k2 <- 1
x[[k2]]
c(T, F)[[2]]
g <- function(v, j) v[[j]]
g(c(7, 8), 2)
