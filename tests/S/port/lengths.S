# .C and .Fortran pass no lengths; the PORT entry points ask the interface
# how long each vector is and refuse a short one (here always one value
# short of what the routine reads or writes) with an error naming it.
# The model: 6 squared residuals of an exponential decay in 2 parameters,
# with gradient and Hessian, so do_minf needs v of 78 + 2 (2 + 17) / 2 = 97,
# do_ming 78 + 2 (2 + 15) / 2 = 95 and do_minh 78 + 2 (2 + 12) = 106 values.
t <- 0:5
y <- c(5.1, 3, 1.9, 1.1, 0.72, 0.4)
withh <- function(a, b) {
	e <- exp(-b * t)
	r <- y - a * e
	v <- r^2
	ga <- -e
	gb <- a * t * e
	attr(v, "gradient") <- cbind(2 * r * ga, 2 * r * gb)
	h <- array(0, c(6, 2, 2))
	h[, 1, 1] <- 2 * ga^2
	h[, 1, 2] <- h[, 2, 1] <- 2 * ga * gb + 2 * r * t * e
	h[, 2, 2] <- 2 * gb^2 - 2 * r * a * t^2 * e
	attr(v, "hessian") <- h
	v
}
# The length n, or one less for the vector named by short.
len <- function(name, n, short) if(name == short) n - 1 else n
# (Whole numbers written plainly are integers here: 1. makes a double.)
# Calls a driver with the vectors of the full lengths, less one value of
# the one named by short.
drive <- function(routine, short = "") {
	fr <- new.frame(list(y = y, t = t, withh = withh, a = 1, b = 0.1, .parameters = c("a", "b")), T)
	.C("setup_min", integer(5), list(~ withh(a, b)), as.integer(0), "none", fr)
	x <- c(1, 0.1)[seq(length = len("x", 2, short))]
	d <- rep(1., len("d", 2, short))
	iv <- integer(len("iv", 60, short))
	z <- if(routine == "do_minf")
		.C("do_minf", x, as.integer(2), d, double(1), double(len("values", 6, short)), iv, double(len("v", 97, short)))
	else if(routine == "do_ming")
		.C("do_ming", x, as.integer(2), d, double(1), double(len("g", 2, short)), double(6),
			double(len("gradients", 12, short)), iv, double(95))
	else if(routine == "do_minh")
		.C("do_minh", x, as.integer(2), d, double(1), double(2), double(len("h", 4, short)), double(6), double(12),
			double(len("hessians", 24, short)), iv, double(106))
	else .C("get_hessian", as.integer(2), c(5, 0.5), double(len("h", 3, short)))
	clear.frame(fr)
	z
}
drive("do_minf", "iv")
drive("do_minf", "v")
drive("do_minf", "values")
drive("do_minf", "x")
drive("do_minf", "d")
drive("do_ming", "g")
drive("do_ming", "gradients")
drive("do_minh", "h")
drive("do_minh", "hessians")
drive("get_hessian", "h")
# With every length right the drivers run (the minimum of the sum of
# squares: SciPy's least_squares, black box, a = 5.07705768,
# b = 0.50388855), and the refused calls left no run in progress.
round(drive("do_minf")[[1]], 4)
round(drive("do_minh")[[1]], 4)
# The .Fortran entry points: divset with LIV 59 but IV of 58; mnb1 with LV
# 200 but V of 199; mnb2 with LH 3 but H of 2; n2b1 (P = 2, N = 5) with a
# Jacobian of 9 values; n2b0 with residuals of 4.
b <- c(-10., 10, -10, 10)
one <- c(1., 1)
z <- .Fortran("divset", as.integer(2), integer(58), as.integer(59), as.integer(71), double(71))
z <- .Fortran("mnb1", as.integer(2), c(-1.2, 1), one, b, 0., double(2), as.integer(65), integer(65),
	as.integer(200), double(199))
z <- .Fortran("mnb2", as.integer(2), c(-1.2, 1), one, b, 0., double(2), as.integer(3), double(2),
	as.integer(65), integer(65), as.integer(200), double(200))
z <- .Fortran("n2b1", as.integer(2), one, one, b, as.integer(5), double(5), double(9), double(5),
	as.integer(100), integer(100), as.integer(300), double(300))
z <- .Fortran("n2b0", as.integer(2), one, one, b, as.integer(5), double(4), double(10), double(5),
	as.integer(100), integer(100), as.integer(300), double(300), integer(1))
# The same calls with the right lengths go on: mnb1 asks for f (request 1)
# at the start point.
.Fortran("mnb1", as.integer(2), c(-1.2, 1), one, b, 0., double(2), as.integer(65), integer(65),
	as.integer(200), double(200))[[8]][1]
