# approx leaves out points whose abscissa is missing: the values are those
# of the remaining points (NumPy interp of (1, 1), (2, 2), (3, 4) at 0, 2.5
# and 5 gives 1, 3 and 4, the ends held as rule 2 does).
approx(c(1, 2, NA, 3), 1:4, xout = c(0, 2.5, 5), rule = 2)$y
approx(c(NA, 3, 1, NaN, 2), c(9, 4, 1, 9, 2), xout = c(0, 2.5, 5), rule = 3)$y
approx(c(NA, NA), 1:2, xout = 1)
cat("after\n")
# A monotone spline of monotone data is monotone at every grid point, and
# where two knots share a level with zero slopes the cubic is that level.
x <- c(0, 1, 1.5, 4, 4.2, 7, 9)
y <- c(0, 0.1, 3, 3.05, 8, 8, 10)
xo <- seq(0, 9, length = 2000)
for(s in c(1, -1)) {
	v <- mono.spline(x, s * y, xo)$y
	print(c(all(s * (v[-1] - v[-length(v)]) >= 0), all(v[xo >= 4.2 & xo <= 7] == s * 8)))
}
# cubic.spline gives the value or its first three derivatives; any other
# order is an error, not the value under another name.
cubic.spline(1:5, c(1, 4, 9, 16, 25), 2.5, deriv = 4)
cubic.spline(1:5, c(1, 4, 9, 16, 25), 2.5, deriv = -1)
cubic.spline(1:5, c(1, 4, 9, 16, 25), 2.5, deriv = c(1, 2))
cat("after\n")
# Hexagonal bins: missing values, and default bounds that cannot span a
# lattice, are named as such; with bounds given, one point or equal points
# make one cell holding them all.
hexbin.cells(c(1, NA, 2), c(1, 2, 3))
hexbin.cells(1, 1)
hexbin.cells(c(2, 2, 2), c(1, 2, 3))
z <- hexbin.cells(c(2, 2, 2), c(2, 2, 2), xbnds = c(0, 4), ybnds = c(0, 4))
c(length(z$cell), z$count, z$xcm, z$ycm)
cat("after\n")
# Linear extrapolation (rule 3) with abscissae tied at an end: the line
# continues the nearest segment of nonzero width from the end's value (the
# first of the tied ordinates), not a slope divided by zero.  By hand: for
# (1, 4), (1, 2), (2, 3), (3, 5), (3, 1) the value at 1 is 4 and the slope
# beyond it 1, the value at 3 is 5 and the slope beyond it 2.
approx(c(1, 1, 2, 3, 3), c(4, 2, 3, 5, 1), xout = c(0, 4, 1, 3, 1.5, -Inf, Inf), rule = 3)$y
approx(c(1, 2, 2), c(1, 3, 5), xout = c(3, 0, 2, Inf), rule = 3)$y
# every abscissa equal: no line, the end values hold as under rule 2
approx(c(1, 1, 1), c(1, 2, 3), xout = c(0.5, 1, 2), rule = 3)$y
