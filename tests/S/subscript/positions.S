# x[i] with whole positions inside a plain vector, and m[i, j] of a plain
# matrix, are taken directly; every other case goes the general way.
x <- c(10, 20, 30, 40)
k <- c(4, 1)
x[k]
x[c(2, 2, 2)]
l <- c(T, NA, F)
l[c(3, 2)]
z <- c(1+1i, 2-2i)
identical(z[c(2, 1)], c(2-2i, 1+1i))
s <- 1:1000
sum(s[1000:1])
y <- x[k]
y[1] <- 0
y
x
f <- function(v, j) v[j]
f(c(5, 6, 7), c(3, 1))
# the general way: fractions, NA, zero, past the end, negative
x[c(1.5, 2)]
x[c(1, NA)]
x[c(0, 2)]
x[c(1, 5)]
x[c(-1, -2)]
m <- matrix(1:6, 2)
m[2, 3]
m[1, 2]
m[2.0, 1]
dim(m[2, 3, drop = F])
lm <- matrix(c(T, F, NA, T), 2)
lm[1, 2]
d <- matrix(c(1.5, 2.5, 3.5, 4.5), 2, dimnames = list(c("a", "b"), c("u", "v")))
d[2, 1]
m[3, 1]
# character vectors
s <- c("a", "b", "c")
s[2]
s[c(3, 1)]
h2 <- function() { t <- paste("x", 1:3, sep = ""); u <- t[c(3, 2)]; v <- t[1]; c(u, v) }
h2()
h2()
# one position left out
x[-1]
x[-4]
x[-2.0]
k3 <- 3
x[-k3]
length(c(5)[-1])
s[-2]
x[-5]
# logical masks as long as x
x[c(T, F, T, F)]
x[x > 15]
length(x[c(F, F, F, F)])
x[c(T, NA, F, F)]
x[c(T, F)]
l[c(T, T, F)]
