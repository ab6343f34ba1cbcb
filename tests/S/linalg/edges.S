x2 <- matrix(c(2, 1, 1, 2), 2)
x3 <- matrix(c(2, 1, 1, 2, 5, 6), 2)
for(s in c(1e-310, 1e-300, 1e-200, 1e-155, 1e155, 1e200, 1e300)) cat(round(log10(s)), round(svd(x2 * s)$d / s, 10), round(svd(x3 * s, nu = 0, nv = 0)$d / s, 10), "\n")
for(s in c(1e-300, 1e300)) { z <- svd(x3 * s); cat(max(abs(z$u %*% (z$d * t(z$v)) - x3 * s)) / s < 1e-14, "\n") }
round(svd(x2 * (1 + 1i) * 1e300)$d / 1e300, 10) == round(c(3, 1) * sqrt(2), 10)
svd(x3, nu = 1.5)
svd(x3, nv = NA)
for(x in list(5, -2, matrix(0.25, 1, 1), 3 + 0i)) { b <- bunch.kaufman(x); cat(b$t, b$d, b$pivot, b$t * b$d * b$t == x, "\n") }
a <- matrix(c(2, 1, 5, 3), 2, dimnames = list(c("a", "b"), c("x", "y")))
solve(a)
solve(a, c(e1 = 1, e2 = 2))
solve(a, matrix(c(1, 2, 0, 1), 2, dimnames = list(c("e1", "e2"), c("p", "q"))))
w <- matrix(c(1, 0, 1, 2, 5, 6), 2, dimnames = list(c("a", "b"), c("x", "y", "z")))
solve(w, c(1, 2))
dimnames(solve(t(w)))
dim(solve(matrix(0, 0, 0)))
dim(solve(matrix(0, 0, 0), matrix(0, 0, 2)))
det(matrix(0, 0, 0))
determinant(matrix(0, 0, 0))$modulus == 0
q <- qr(matrix(0, 3, 2))
q$rank
qr.coef(q, c(1, 2, 3))
qr.fitted(q, c(1, 2, 3))
qr.resid(q, c(1, 2, 3))
qr.qty(q, c(1, 2, 3))
qr.qy(q, matrix(1:6, 3))
r <- matrix(c(2, 0, 0, 1, 3, 0, 4, 5, 6), 3, dimnames = list(NULL, c("u", "v", "w")))
backsolve(r, c(1, 2), k = 2)
backsolve(r, matrix(c(1, 2, 3, 6), 2), k = 2)
backsolve(r, c(1, 2, 99), k = 2)
backsolve(r, 1, k = 2)
backsolve(r, c(1, 2), k = 1.5)
chol(2 + 1i)
chol(matrix(c(2, 1i, -1i, 2 + 1i), 2))
abs(chol(matrix(c(4, 2i, -2i, 2), 2)) - matrix(c(2, 0, -1i, 1), 2)) < 1e-15
m <- matrix(c(2, 1, 1, 3), 2, dimnames = list(c("a", "b"), c("x", "y")))
m %*% m
m %*% c(1, 2)
crossprod(m)
crossprod(m, matrix(1:4, 2))
dimnames(crossprod(matrix(0, 0, 2, dimnames = list(NULL, c("p", "q")))))
x <- matrix(0, 4, 4)
x[c(1, 6, 11, 16)] <- c(1e200, 1e200, 1e-200, 1e-200)
for(k in list(0, 2, 5)) { y <- x; if(k > 0) y[k] <- 1; cat(det(y), determinant(y, F)$modulus, determinant(y)$modulus, "\n") }
y <- x[4:1, 4:1]
y[12] <- 1
cat(det(y), det(y + 0i), "\n")
x[1] <- 1e200 + 1e200i
x[2] <- 1
cat(det(x), abs(determinant(x)$modulus - log(2) / 2) < 1e-12, "\n")
dim(solve(matrix(c(2, 1, 1, 3), 2), matrix(0, 2, 0)))
dim(solve(matrix(1:6, 3), matrix(0, 3, 0)))
