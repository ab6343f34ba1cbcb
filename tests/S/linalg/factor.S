x <- matrix(c(1, 2, 3, 4, 5, 6, 7, 8, 10), 3)
f <- lu(x)
f
max(abs(f[["l"]] %*% f[["u"]] - x[f[["pivot"]], ])) < 1e-14
all(x == c(1, 2, 3, 4, 5, 6, 7, 8, 10))
lu(matrix(c(1, 1i, 2, 2), 2))[["u"]]
lu(matrix(c(1, 2, 2, 4), 2))[["u"]]
y <- matrix(c(0, 3, 1, 3, 0, 2, 1, 2, 5), 3)
k <- bunch.kaufman(y)
k[["t"]]
k[["d"]]
k[["pivot"]]
k <- bunch.kaufman(y, "L")
max(abs(k[["t"]] %*% k[["d"]] %*% t(k[["t"]]) - y[k[["pivot"]], k[["pivot"]]])) < 1e-14
k[["t"]][c(4, 7, 8)]
b <- bunch.kaufman(matrix(c(0, 3, 3, 0), 2), "L")
b[["d"]]
b[["t"]]
hh <- matrix(c(0, 1i, 2, -1i, 0, 1, 2, 1, 3), 3)
k <- bunch.kaufman(hh, "L")
tt <- k[["t"]]
tc <- as.double(tt) - 1i * as.double(-1i * tt)
dim(tc) <- c(3, 3)
th <- t(tc)
max(abs(tt %*% k[["d"]] %*% th - hh[k[["pivot"]], k[["pivot"]]])) < 1e-14
lu(matrix(1:6, 3))
bunch.kaufman(y, "X")
