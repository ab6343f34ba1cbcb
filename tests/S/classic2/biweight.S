# Biweight line: gross outliers get weight 0; too few points is an error.
x <- as.single(1:10)
y <- as.single(2 + 3 * (1:10))
y[c(3, 8)] <- as.single(c(100, -50))
z <- .Fortran("rbiwt", x, y, 10:10, a = single(1), b = single(1), s = single(1), w = single(10),
	as.single(0), as.single(0), as.single(6), 20:20, as.single(1e-6))
z[c("a", "b", "s", "w")]
# no round made: the least-squares start, and scale 0
z <- .Fortran("rbiwt", as.single(1:4), as.single(c(1, 3, 2, 4)), 4:4, a = single(1), b = single(1),
	s = single(1), single(4), as.single(0), as.single(0), as.single(6), 0:0, as.single(1e-6))
z[c("a", "b", "s")]
.Fortran("rbiwt", as.single(1), as.single(1), 1:1, single(1), single(1), single(1), single(1),
	as.single(0), as.single(0), as.single(6), 5:5, as.single(1e-6))
cat("after\n")
