# Distances, x-y sorting and interpolating splines through their old-style
# routines.  SciPy's pdist and CubicSpline gave the reference values.
odist <- function(...) .S(dist(...), "dist")
ospline <- function(...) .S(spline(...), "spline")
m <- matrix(c(0, 3, 6, 0, 4, 8), 3)
odist(m)
odist(m, "max")
odist(m, "man")
odist(m, "m")
odist(m, "cosine")
odist(matrix(c(1, 4, NA, 6), 2))^2
odist(matrix(c(1, 4, NA, 6), 2), "manhattan")
odist(matrix(c(1, 0, 0, 0, 2, 5), 2), "binary")
odist(matrix(0, 2, 3), "binary")
length(odist(matrix(1:2, 1)))
attr(odist(m), "Size")
x <- c(6.3, 7.8, 3.0, 0.1, 8.0, 3.0, 2.5)
y <- c(9.0, 2.3, 8.7, 8.2, 4.7, 2.8, 4.5)
e <- c(6.8659, 3.3136, 6.2514, 4.6239, 7.0235, 5.8898, 8.0000, 9.7005, 2.4083, 4.8260, 5.7385,
	2.9428, 6.4031, 5.9000, 4.2297, 8.6406, 6.1294, 4.4102, 5.3488, 5.5036, 1.7720)
max(abs(odist(cbind(x, y)) - e)) < 1e-4
mx <- c(6.7, 3.3, 6.2, 4.3, 6.2, 4.5, 6.4, 7.7, 2.4, 4.8, 5.3, 2.9, 5.0, 5.9, 4.2, 7.9, 5.4, 3.7, 5.0,
	5.5, 1.7)
max(abs(odist(cbind(x, y), "maximum") - mx)) < 1e-4
xysort(c(0, 5, 1, 4, 2), c(0, 0, 0, 0, 0), order = T)
xysort(c(2, 0, 3), c(0, 0, 0))$x
xysort(c(1, NA, 3, 2), c(0, 0, NA, 0), order = T)$order
xysort(c(NA, 1), c(1, NA))
xysort(1:3, 1:4)
# spline: the points are sorted first; natural and periodic end conditions
s <- ospline(c(3, 1, 2, 4, 5), c(9, 1, 4, 3, 7), n = 9)
s$x
max(abs(s$y - c(1, 1.9375, 4, 7.4375, 9, 6.1875, 3, 3.6875, 7))) < 1e-4
p <- ospline(c(0, 1, 2, 3, 4), c(1, 3, 2, 0, 1), n = 9, periodic = T)
p$x
max(abs(p$y - c(1, 2.1875, 3, 2.875, 2, 0.8125, 0, 0.125, 1))) < 1e-4
length(ospline(c(1, 2, 3), c(1, 2, 1.00005), periodic = T)$x) > 0
ospline(c(1, 2, 3), c(1, 2, 1.1), periodic = T)
ospline(c(1, 2), c(1, 2))
ospline(c(1, 2, 2), c(1, 2, 3))
