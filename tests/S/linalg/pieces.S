y <- as.double(c(0, 3, 1, 3, 0, 2, 1, 2, 5))
n <- as.integer(3)
f <- .Fortran("ddetsy", "U", n, a = y, n, ipiv = integer(3), double(192), as.integer(192), double(1), double(1), info = as.integer(2))
f[["ipiv"]]
i3 <- as.double(c(1, 0, 0, 0, 1, 0, 0, 0, 1))
b <- .Fortran("dlutsm", "R", "U", "T", n, f[["ipiv"]], f[["a"]], n, n, b = i3)[["b"]]
b <- .Fortran("dlubsm", "L", "U", n, f[["ipiv"]], f[["a"]], double(3), n, n, b = b)[["b"]]
b <- .Fortran("dlutsm", "L", "U", "N", n, f[["ipiv"]], f[["a"]], n, n, b = b)[["b"]]
p <- .Fortran("lupsym", "U", n, f[["ipiv"]], perm = integer(3))[["perm"]]
dim(y) <- c(3, 3)
max(abs(b - y[p, p])) < 1e-14
h <- c(0, 1i, 2, -1i, 0, 1, 2, 1, 3)
f <- .Fortran("zdethe", "L", n, a = h, n, ipiv = integer(3), complex(192), as.integer(192), double(1), double(1), info = as.integer(2))
b <- .Fortran("zluthm", "R", "L", "C", n, f[["ipiv"]], f[["a"]], n, n, b = i3 + 0i)[["b"]]
b <- .Fortran("zlubhm", "L", "L", n, f[["ipiv"]], f[["a"]], complex(3), n, n, b = b)[["b"]]
b <- .Fortran("zluthm", "L", "L", "N", n, f[["ipiv"]], f[["a"]], n, n, b = b)[["b"]]
p <- .Fortran("lupsym", "L", n, f[["ipiv"]], perm = integer(3))[["perm"]]
dim(h) <- c(3, 3)
max(abs(b - h[p, p])) < 1e-14
.C("S_detperm", n = as.integer(3), perm = as.integer(c(2, 3, 1)))
.C("S_detperm", n = as.integer(3), perm = as.integer(c(2, 2, 1)))
.Fortran("lupgen", as.integer(3), as.integer(c(3, 3, 3)), as.integer(3), perm = integer(3))[["perm"]]
z <- .C("S_multdim", side = as.integer(1), as.integer(c(2, 3)), as.integer(c(3, 4)), trans = as.integer(c(0, 0)))
z[["side"]]
z[["trans"]]
z <- .C("S_multdim", side = as.integer(1), as.integer(c(2, 3)), as.integer(c(4, 3)), trans = as.integer(c(0, 0)))
z[["side"]]
z[["trans"]]
.Fortran("dlachk", as.integer(c(2, 3)), as.double(1:6), as.double(1e-8), res = as.double(c(5, 0, -1, 0, 0, 0, 0, 1)))[["res"]]
