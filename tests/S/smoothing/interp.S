# Monotone cubic splines and linear or step interpolation.
m <- mono.spline(as.double(0:2), as.double(0:2), c(-1, 0.5, 1, 2, 3))
m
mono.spline(as.double(0:2), as.double(0:2), 1, boundary = c(4, -1))$y
mono.spline(as.double(0:2), as.double(0:2), 1, boundary = c(4.5, -1))
mono.spline(as.double(0:2), as.double(c(0, 1, 0)), 1)
# a flat step between a rise and a fall passes; its knots get slope 0
mono.spline(as.double(0:3), as.double(c(0, 1, 1, 0)), as.double(c(1, 2)))$y
# a flat start keeps slope 0 whatever the boundary asks, and the entry
mono.spline(as.double(0:2), as.double(c(1, 1, 2)), -1, boundary = c(9, -1))
# two knots, decreasing x: the line through them
mono.spline(as.double(c(2, 0)), as.double(c(0, 4)), as.double(c(-1, 1)))$y
# inside intervals away from the ends the curve follows the interior slopes
round(mono.spline(c(0, 1, 2, 4, 5), c(0, 1, 1.5, 4, 4.2), c(1.5, 3))$y, 6)
mono.spline(as.double(c(0, 1, 1)), as.double(0:2), 0.5)
x <- as.double(c(1, 2, 3))
y <- as.double(c(10, 20, 40))
xo <- c(2.5, -1, 1.5, 9, 3)
approx(x, y, xo, rule = 2)$y
approx(x, y, xo)$y
approx(x, y, as.double(c(0, 4)), rule = 3)$y
approx(x, y, 1.5, method = "constant")$y
approx(x, y, 1.5, method = "constant", f = 1)$y
approx(x, y, 1.5, method = "constant", f = 0.5)$y
approx(x, y, as.double(2), method = "constant", f = 0.5)$y
approx(as.double(c(1, 2, 2, 3)), as.double(c(1, 5, 7, 9)), as.double(2))$y
approx(as.double(1), as.double(7), as.double(c(1, 0, 2)))$y
approx(as.double(1), as.double(7), as.double(c(1, 0, 2)), rule = 2)$y
approx(as.double(1), as.double(7), as.double(c(1, 0, 2)), rule = 3)$y
# new points already in order, with a repeat
approx(x, y, c(0, 1.5, 2, 2, 3.5), rule = 2)$y
