# AVAS: a linear response makes one outer iteration; a cross-validated span
# is one of the candidate spans; the integration of the spread; the ramp of
# a flat monotone stretch.
x <- seq(0, 3, length = 60)
y <- exp(x) * (1 + 0.05 * sin(13 * (1:60)))
a <- avas(cbind(x), y, lin = 0)
a$iter
# ty stays the standardised y
ys <- (y - mean(y)) / sqrt(mean((y - mean(y))^2))
max(abs(a$ty - ys)) < 1e-5
b <- avas(cbind(x), y)
any(abs(b$span - c(0.3, 0.4, 0.5, 0.6, 0.7, 1)) < 1e-6)
b$rsq > 0.9
b$iter >= 1 && b$iter <= 20
# a given span is kept
avas(cbind(x), y, span = 0.5)$span
# the integral of a constant 1 is y - u(1); a ramp integrates to a parabola
.Fortran("ctsub", as.integer(3), as.single(c(1, 2, 4)), as.single(c(1, 1, 1)),
	as.single(c(0, 3, 5)), ty = single(3))$ty
.Fortran("ctsub", as.integer(2), as.single(c(0, 2)), as.single(c(0, 2)),
	as.single(c(1, 2, 3)), ty = single(3))$ty[1:2]
# the linear smoother fits the weighted least-squares line through the
# centre, whatever the mean of y: slope 0.8 here
z <- .Fortran("smothr", as.integer(4), as.integer(5), as.single(1:5),
	as.single(c(0, 2, 2, 2, 4)), as.single(rep(1, 5)), smo = single(5), single(5 * 7))$smo
round(z, 5)
