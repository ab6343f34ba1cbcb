s <- c(3, 0, 0, 0, -5, 0, 0, 0, 1)
dim(s) <- c(3, 3)
z <- svd(s)
z[["d"]]
round(abs(z[["u"]]), 12)
sum(z[["u"]][1:3] * z[["v"]][1:3])
x <- c(1, 2, 3, 4, 2, 1, 0, 1, 1, 1, 1, 2)
dim(x) <- c(4, 3)
round(svd(x)[["d"]], 6)
dim(svd(x)[["u"]])
dim(svd(x, nu = 4)[["u"]])
dim(svd(x, nu = 1, nv = 2)[["v"]])
names(svd(x, nu = 0, nv = 0))
svd(x, nu = 5)
z <- svd(x)
max(abs(z[["u"]] %*% (z[["d"]] * t(z[["v"]])) - x)) < 1e-13
max(abs(crossprod(z[["u"]]) - c(1, 0, 0, 0, 1, 0, 0, 0, 1))) < 1e-14
svd(c(1, Inf))
qr(c(1, NA))
