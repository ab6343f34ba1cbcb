# Interpolating cubic splines under the end conditions, their derivatives,
# the grid builder and the refusals.
x <- as.double(c(0, 1, 2))
y <- as.double(c(0, 1, 0))
cubic.spline(x, y, as.double(c(0.5, 1)))
cubic.spline(x, y, x, deriv = 2)
kx <- c(0, 1, 2.5, 3, 4.5, 5)
ky <- as.double(c(1, 3, 2, 5, 4, 1))
xo <- c(0.2, 1.7, 2.9, 3.3, 4.9)
round(cubic.spline(kx, ky, xo, left = 1, left.value = 0), 6)
round(cubic.spline(kx, ky, xo, left = 4), 6)
round(cubic.spline(kx, ky, xo, left = 2, right = 2, left.value = 0.5, right.value = -2), 6)
py <- ky
py[6] <- py[1]
round(cubic.spline(kx, py, xo, left = 0, right = 0), 6)
# a periodic spline reduces points outside the knots into the period
round(cubic.spline(kx, py, c(1.7 - 5, 0.2 + 5), left = 0, right = 0), 6)
# not-a-knot on points of a cubic reproduces it, also on equal intervals
cub <- function(t) t^3 - 2 * t^2 + 3
round(cubic.spline(c(0, 1, 2.5, 3), cub(c(0, 1, 2.5, 3)), c(0.5, 2, 2.75), left = 4) - cub(c(0.5, 2, 2.75)), 10)
e <- as.double(0:5)
round(cubic.spline(e, cub(e), e, deriv = 2, left = 4) - (6 * e - 4), 10)
# code 5: q = -3 takes the same reduction as q = -2
s2 <- cubic.spline(kx, ky, xo, left = 5, left.value = -2)
s3 <- cubic.spline(kx, ky, xo, left = 5, left.value = -3)
max(abs(s2 - s3))
d2 <- cubic.spline(kx, ky, as.double(c(0, 1)), deriv = 1, left = 5, left.value = -2)
round(d2[1] / d2[2], 10)
d <- cubic.spline(kx, ky, as.double(c(0, 1)), deriv = 1, left = 5, left.value = 0.5)
round(d[1] / d[2], 10)
# tails: a quadratic tail has second derivative M(0) and no third
cubic.spline(x, y, as.double(c(-1, -0.5)), deriv = 3, extrap = c(2, 3))
cubic.spline(x, y, as.double(c(-1, -0.5)), extrap = c(2, 3))
cubic.spline(x, y, as.double(c(0.5, 1)), extrap = c(4, 3))
cubic.spline(x, y, as.double(c(-1, 1)), extrap = c(4, 3))
cubic.spline.grid(x, 0, 2, 4)
.C("S_cubic_spline_newx", x, as.double(0), as.double(2), 3:3, 4:4, 7:7, out = double(7))$out
cubic.spline(x, y, 0.5, left = 7)
cubic.spline(x, y, 0.5, left = 1, right = 0)
cubic.spline(as.double(c(0, 1, 1, 2)), as.double(c(0, 1, 2, 3)), 0.5)
cubic.spline(as.double(c(0, 2, 1)), y, 0.5)
