x <- 1:6
dim(x) <- c(3, 2)
crossprod(x)
crossprod(x, c(1, 0, 1))
crossprod(x, 1:2)
r <- c(2, 0, 1, 3)
dim(r) <- c(2, 2)
backsolve(r, c(4, 6))
b <- c(4, 6, 3, 3)
dim(b) <- c(2, 2)
backsolve(r, b)
backsolve(r, c(4, 6), k = 1)
r[4] <- 0
backsolve(r, c(4, 6))
t(x)
x %*% 1:2
1:3 %*% x
1:3 %*% 1:3
x %*% x
y <- c(a = 1, b = 2)
dimnames(t(y))[[2]]
