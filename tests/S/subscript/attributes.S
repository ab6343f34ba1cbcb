x <- 1:5
x[7] <- 10
x
mode(x)
x[c(TRUE, FALSE)]
y <- c(alpha = 1, beta = 2, gamma = 3)
y[c("be", "zz")]
y[c(3, 5)]
l <- list(alpha = 1, b = 2)
l$al
l$al <- 5
names(l)
m <- matrix(1:12, 3, 4, dimnames = list(c("a", "b", "c"), c("w", "x", "y", "z")))
m[2, ]
m[, 1]
d <- dim(m[2, , drop = F])
d
m[2, 3]
m[10]
m3 <- matrix(1:9, 3)
m3[10]
m[cbind(4, 1)]
m[cbind(c(2, 3), c(3, 4))]
z <- 1:6
dim(z) <- c(2, 3)
z
v <- 1:5
tsp(v) <- c(1, 2, 4)
tsp(v)
dn <- list(c("a", "b"), c("p", "q", "r"))
w1 <- 1:6
attributes(w1) <- list(dimnames = dn, dim = c(2, 3))
w1
w2 <- 1:6
attributes(w2) <- list(dim = c(2, 3), dimnames = dn)
w2["b", "q"]
ll <- list(list(1, 2), 3)
ll[[c(1, 2)]]
u <- 1:3
u[1:3] <- 1:2
u
u[c(1, NA, 3)] <- c(10, 20)
u
u[2] <- numeric(0)
u
s <- structure(1:6, dim = c(3, 2), dimnames = list(c("a", "b", "c"), c("u", "v")))
s["b", ]
structure(1:3, names = c("a", "b", "c"))
structure(1:2, 3)
list(1, 2)[c(1, 3)]
c("a", "b")[3]
a <- array(1:5, 5, list(c("p", "q", "r", "s", "t")))
dim(a[2:3])
dimnames(a[2:3])
a[2]
l <- list(1, 2, 3)
l[5] <- list(a = 1)
names(l)
l2 <- list(1, 2, 3)
l2[4:5] <- list(a = 1, b = 2)
names(l2)
m <- matrix(1:12, 3, 4, dimnames = list(NULL, c("w", "x", "y", "z")))
m[2, 3]
