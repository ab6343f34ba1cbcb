crossprod(c(1i, 2))
c(1i, 2) %*% c(1i, 2)
a <- c(1, -1i, 1i, 2)
dim(a) <- c(2, 2)
r <- chol(a)
all(r == c(1, 0, 1i, 1))
a[2] <- 1i
chol(a)
x <- c(1i, 0, 0, 1)
dim(x) <- c(2, 2)
q <- qr(x)
q[["rank"]]
qr.coef(q, c(1i, 2))
qr.coef(qr(c(1, 2)), c(1i, 2))
s <- c(3i, 0, 0, -5)
dim(s) <- c(2, 2)
svd(s)[["d"]]
backsolve(x, c(1i, 2))
