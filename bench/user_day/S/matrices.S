m <- matrix(c(4., 2, 0.6, 2, 5, 1.5, 0.6, 1.5, 3), 3)
b <- c(1., 2, 3)
solve(m, b)
solve(m)
det(m)
chol(m)
e <- eigen(m)
e$values
s <- svd(m)
s$d
q <- qr(m)
q$rank
qr.coef(q, b)
backsolve(chol(m), b)
crossprod(m)
x <- ts(c(1.2, 3.4, 2.2, 5.1, 4.0, 6.3, 5.5, 7.9, 6.1, 8.8, 7.2, 9.9), frequency = 4, start = c(2020, 1))
x
tsp(x)
acf
filter
arima
spectrum
