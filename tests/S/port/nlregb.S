# Bounded nonlinear least squares on an exponential decay, with the
# Jacobian and by differences.  SciPy's least_squares (black box) gives
# a = 5.07705768, b = 0.50388855, sum of squares 0.00961434 unbounded, and
# a = 5.19727234, b = 0.55, sum of squares 0.07409518 with b >= 0.55.
t <- 0:5
y <- c(5.1, 3, 1.9, 1.1, 0.72, 0.4)
res <- function(p) p[1] * exp(-p[2] * t) - y
jac <- function(p) cbind(exp(-p[2] * t), -p[1] * t * exp(-p[2] * t))
q1 <- nlregb(6, c(1, 0.1), res, jac)
round(q1$parameters, 6)
round(q1$objective, 8)
q0 <- nlregb(6, c(1, 0.1), res)
round(q0$parameters, 6)
# The residuals returned are those at the parameters returned, not at the
# last point tried.
c(identical(q1$residuals, res(q1$parameters)), identical(q0$residuals, res(q0$parameters)))
q <- nlregb(6, c(1, 0.6), res, jac, lower = c(0, 0.55), upper = 10)
round(q$parameters, 6)
round(q$objective, 8)
q <- nlregb(6, c(1, 0.6), res, lower = c(0, 0.55), upper = 10)
round(q$parameters, 6)
# The requests of the residual driver: 1 and 2 to start, then 1 for each
# trial point and 2 when it is accepted.
p <- c(1, 0.1)
z <- .Fortran("divset", as.integer(1), integer(90), as.integer(90), as.integer(200), double(200))
iv <- z[[2]]
v <- z[[5]]
r <- double(6)
dr <- double(12)
rd <- double(6)
x <- p
codes <- NULL
for(k in 1:6) {
	z <- .Fortran("n2b1", as.integer(2), x, as.double(c(1, 1)), as.double(c(-100, 100, -100, 100)), as.integer(6), r, dr,
		rd, as.integer(90), iv, as.integer(200), v)
	x <- z[[2]]
	dr <- z[[7]]
	rd <- z[[8]]
	iv <- z[[10]]
	v <- z[[12]]
	codes <- c(codes, iv[1])
	if(iv[1] == 1 || iv[1] == -2) r <- res(x) else dr <- as.double(jac(x))
}
codes
# With parameter 2 fixed by equal bounds, the differencing driver asks for
# one residual vector per Jacobian, with JCOL = 1.
z <- .Fortran("divset", as.integer(1), integer(90), as.integer(90), as.integer(200), double(200))
iv <- z[[2]]
v <- z[[5]]
x <- c(1, 0.5)
for(k in 1:3) {
	z <- .Fortran("n2b0", as.integer(2), x, as.double(c(1, 1)), as.double(c(-100, 100, 0.5, 0.5)), as.integer(6), res(x), double(12),
		double(6), as.integer(90), iv, as.integer(200), v, integer(1))
	iv <- z[[10]]
	v <- z[[12]]
	cat("request", iv[1], "column", z[[13]], "\n")
}
# With both parameters free it asks for two residual vectors per
# Jacobian, columns 1 and 2, each at X with one coordinate displaced.
z <- .Fortran("divset", as.integer(1), integer(90), as.integer(90), as.integer(200), double(200))
iv <- z[[2]]
v <- z[[5]]
x <- c(1, 0.5)
r <- double(6)
dr <- double(12)
rd <- double(6)
for(k in 1:4) {
	z <- .Fortran("n2b0", as.integer(2), x, as.double(c(1, 1)), as.double(c(-100, 100, -100, 100)), as.integer(6),
		r, dr, rd, as.integer(90), iv, as.integer(200), v, integer(1))
	x <- z[[2]]
	dr <- z[[7]]
	rd <- z[[8]]
	iv <- z[[10]]
	v <- z[[12]]
	j <- z[[13]]
	cat("request", iv[1], "column", j, "displaced", x[1] != 1 || x[2] != 0.5, "\n")
	if(iv[1] == 2) dr[(j - 1) * 6 + 1:6] <- res(x) else r <- res(x)
}
# No residuals: code 66.
z <- .Fortran("divset", as.integer(1), integer(90), as.integer(90), as.integer(200), double(200))
.Fortran("n2b1", as.integer(2), as.double(c(1, 1)), as.double(c(1, 1)), as.double(c(-1, 1, -1, 1)), as.integer(0), double(1), double(2),
	double(1), as.integer(90), z[[2]], as.integer(200), z[[5]])[[10]][1]
