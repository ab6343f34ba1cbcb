a <- c(4, 2, 2, 10)
dim(a) <- c(2, 2)
chol(a)
b <- c(1, 0, 0, 0, 9, 0, 0, 0, 4)
dim(b) <- c(3, 3)
r <- chol(b, pivot = T)
attr(r, "pivot")
attr(r, "rank")
r[1:9]
a[2] <- 2.0000000000000004
chol(a)
chol(c(1, 2, 2, 1))
d <- c(1, 2, 2, 1)
dim(d) <- c(2, 2)
chol(d)
g <- c(5, 1, 2, 1, 6, 3, 2, 3, 7)
dim(g) <- c(3, 3)
max(abs(crossprod(chol(g)) - g)) < 1e-14
