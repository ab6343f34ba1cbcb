m <- matrix(1:6, 2, 3)
m[, 2]
m[, 3.0]
identical(m[, 2], m[1:2, 2])
dim(m[, 2, drop = F])
x <- matrix(c(1.5, 2.5, 3.5, 4.5), 2, dimnames = list(c("a", "b"), c("u", "v")))
x[, 2]
identical(x[, 2], x[, "v"])
e <- matrix(1:4, 2, dimnames = list(NULL, c("p", "q")))
e[, 2]
r <- matrix(1:3, 1, 3)
r[, 2]
l <- matrix(c(T, NA, F, T), 2)
identical(l[, 1], l[1:2, 1])
s <- matrix(c("a", "b", "c", "d"), 2)
s[, 2]
m[, 4]
m[c(2, 1), c(NA, 3)]
m[, c(1, NA)]
n <- matrix(1:4, 2)
names(n) <- c("a", "b", "c", "d")
n[, 2]
a <- matrix(c(1.5, 2.5, 3.5, 4.5, 5.5, 6.5), 3)
attr(a, "note") <- "kept off"
a[, 2]
a[2, 2]
f <- matrix(c(1, 2, 2, 1), 2)
levels(f) <- c("lo", "hi")
f[, 2]
f[1, 2]
d <- matrix(1:4, 2)
dimnames(d) <- list(c("r1", "r2"), NULL)
d[, 2]
d[2, 1]
z <- matrix(1:4 + 2i, 2)
z[, 2]
z[1, 2]
