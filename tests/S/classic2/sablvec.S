# The vector library of seasonal adjustment: fills, subseries, trimmed means,
# the three sorts, and the normal distribution function and quantile.
.Fortran("rvec", as.single(1), as.single(5), as.single(1), y = single(6))$y
.Fortran("rvec", as.single(5), as.single(1), as.single(1), y = single(2))$y
z <- .Fortran("seaot", as.single(1:25), 25:25, 2:2, 12:12, y = single(3), m = integer(1))
z$y[1:z$m]
z <- .Fortran("seaot", as.single(1:25), 25:25, 1:1, 12:12, y = single(3), m = integer(1))
z$y[1:z$m]
.Fortran("seain", as.single(c(-1, -2)), 2:2, 2:2, 3:3, x = single(6))$x
.Fortran("rangc", as.single(c(3, -2, 9)), 3:3, lo = as.single(0), hi = as.single(5))[c("lo", "hi")]
# a vector to sort: 40 values with ties, and a missing value
v <- as.single(c(5, 3, 9, 1, 7, 3, 8, 2, 6, 4, 10, 12, 11, 0, 15, 14, 13, 3, 19, 18,
	17, 16, 25, 21, 23, 22, 24, 20, 30, 29, 27, 28, 26, 35, 31, 34, 33, 32, 40, 36))
s <- .Fortran("sort0", x = v, 40:40)$x
all(s == sort(v))
z <- .Fortran("bsorti", x = v, 40:40, idx = integer(40))
all(z$x == sort(v)) && all(v[z$idx] == z$x)
p <- .Fortran("sortx", x = v, 40:40, c(3:3, 30:30), 2:2)$x
c(p[3], p[30]) == sort(v)[c(3, 30)]
all(p[1:2] <= p[3]) && all(p[4:29] >= p[3] & p[4:29] <= p[30]) && all(p[31:40] >= p[30])
.Fortran("sort0", x = as.single(c(2, NA, 1)), 3:3, NAOK = T)
cat("after\n")
