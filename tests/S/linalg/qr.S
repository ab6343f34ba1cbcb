x <- c(1, 1, 1, 1, 1, 1, 2, 3, 4, 5, 2, 4, 6, 8, 10)
dim(x) <- c(5, 3)
q <- qr(x)
q[["rank"]]
q[["pivot"]]
round(q[["qr"]][1], 6)
y <- c(1, 3, 2, 5, 4)
qr.coef(q, y)
qr.fitted(q, y)
qr.resid(q, y)
round(qr.qty(q, y), 6)
max(abs(qr.qy(q, qr.qty(q, y)) - y)) < 1e-12
Y <- c(y, 2 * y)
dim(Y) <- c(5, 2)
qr.coef(q, Y)
qr(c("a", "b"))
qr.coef(q, 1:4)
I <- rep(0, 25)
I[c(1, 7, 13, 19, 25)] <- 1
dim(I) <- c(5, 5)
Q <- qr.qy(q, I)
max(abs(crossprod(Q) - I)) < 1e-14
max(abs(qr.qty(q, Q) - I)) < 1e-14
qr(x, tol = "a")
