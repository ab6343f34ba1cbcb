# Non-negative least squares, checked against SciPy's nnls (black box).
nnls <- function(A, b, tol = c(0, 1e-12), w = 0) {
	m <- nrow(A)
	n <- ncol(A)
	lwork <- max(3 * n, m)
	ww <- double(lwork)
	ww[seq(along = w)] <- w
	.Fortran("nnls", as.integer(m), as.integer(n), A = as.double(A), as.integer(m), b = as.double(b),
		W = double(m * n), as.integer(m), tau = double(n), x = double(n), r = double(m),
		w = ww, as.integer(lwork), jpvt = integer(n), index = integer(n), tol = as.double(tol),
		info = integer(1))
}
A <- matrix(c(-1.11, 1.119, -0.898, -0.548, -0.795, -0.756, -0.288, 0.133, 0.172, -1.221, -1.312,
	-0.178, -0.263, 0.359, 0.726, 1.625, 0.312, 0.195, -0.237, 0.006, 0.117, -0.787, 0.107, -0.4), 6)
b <- c(-1.024, -0.288, 0.213, -0.979, -0.587, 0.589)
want <- c(0, 0.619056509291681, 0.0995488158657045, 0.287641105038209)
z <- nnls(A, b)
c(max(abs(z$x - want)) < 1e-12, z$info)
max(abs(z$r - (b - A %*% z$x))) < 1e-12
z$index[1:3]
# the dual vector A'r is 0 on the passive set and at most 0 elsewhere
d <- t(A) %*% z$r
c(max(abs(d[2:4])) < 1e-12, d[1] < 0, max(abs(z$w[1:4] - d)) < 1e-12)
A <- matrix(c(1.051, -0.104, 1.579, -0.903, 0.962, -0.063, 1.371, 0.993, 0.773, -0.218, -0.475,
	-0.904, -1.33, -0.364, -0.669, -0.787, 0.272, 0.859, -1.814, -0.612, 1.449, -1.129, 0.599,
	-0.081, 1.147, -0.761, 0.731, 0.073, -0.76, 2.098, -0.472, 0.43, -0.429, -0.464, 0.955, 1.183,
	0.267, -0.017, 0.429, 1.093), 8)
b <- c(1.017, -0.485, -0.964, -0.175, 0.848, 1.039, -1.266, -1.857)
want <- c(0, 0.429310352639137, 0.596611315340504, 0.647328204931479, 0)
z <- nnls(A, b)
c(max(abs(z$x - want)) < 1e-12, z$info)
# row weights: weighting rows by w is the same as scaling A and b by w
w <- c(1, 2, 1, 0.5, 1, 3, 1, 1)
z2 <- nnls(A * w, b * w)
z1 <- nnls(A, b, w = w)
max(abs(z1$x - z2$x)) < 1e-14
# b = 0: x = 0, info 0, tol = (big, big)
z <- nnls(A, double(8))
c(all(z$x == 0), z$info, z$tol > 1e308)
# one column with a'b < 0: x = 0 at once
z <- nnls(matrix(c(1, 2), 2), c(-1, 0))
c(z$x, z$info)
# a column equal to b, the others orthogonal to it: x = e_2
z <- nnls(matrix(c(0, 0, 1, 1, 2, 0, 0, 0, 0, 0, 0, 3), 3), c(1, 2, 0))
c(z$x, z$info)
# lwork < 3n
.Fortran("nnls", 2L, 2L, double(4), 2L, double(2), double(4), 2L, double(2), x = double(2),
	double(2), double(5), 5L, integer(2), integer(2), tol = as.double(c(0, 0)), info = integer(1))[c("tol", "info")]
# passive columns nearly dependent (reciprocal condition about 5e-5): info 1
A <- cbind(c(1, 0, 0), c(1, 1e-4, 0))
z <- nnls(A, c(2, 1e-4, 0), tol = c(1e-3, 0))
z$info
