# Calls a statistician types at the edges of the smoothers, the spline
# bases and projection pursuit: lines by NumPy (make_call_edges.py), and
# arguments that must be refused by name rather than end the session,
# return NaN or be truncated silently.
x <- c(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)
y <- c(2, 1, 4, 3, 6, 5, 8, 7, 10, 9)
w <- c(1, 2, 1, 3, 1, 0.5, 1, 2, 1, 1.5)
# span 1 on an even number of points: one weighted line through all of them
line10 <- c(0.8493490390576595, 1.8183508989460662, 2.787352758834473, 3.7563546187228796, 4.725356478611285, 5.6943583384996925, 6.6633601983881, 7.632362058276506, 8.601363918164912, 9.570365778053318)
max(abs(supsmu(x, y, w, span = 1)$y - line10)) < 1e-12
# automatic spans on four points: each window holds all four
line4 <- c(1.3464858199753391, 2.1208384710234274, 2.5080147965474717, 5.02466091245376)
max(abs(supsmu(c(0.1, 0.5, 0.7, 2), c(1, 3, 2, 5))$y - line4)) < 1e-12
# projection pursuit with missing or impossible term counts
set.seed(1)
px <- matrix(runif(40), 20, 2)
py <- px[, 1] + px[, 2]^2
ppreg(x = px, y = py, maxterm = NA, minterm = 1)
ppreg(x = px, y = py, maxterm = 2, minterm = NA)
ppreg(x = px, y = py, maxterm = 3e9, minterm = 1)
z <- ppreg(x = px, y = py, maxterm = 2, minterm = 1)
z$fl2 < 0.05
# a missing prediction point has missing predictions
z <- ppreg(x = px, y = py, maxterm = 2, minterm = 1, xpred = rbind(c(NA, 0.5), c(0.5, 0.5)))
is.na(z$ypred[, 1])
# values of a cubic by its B-spline coefficients; missing x gives NA
cubic <- c(2.5, 1.0, 1.75)
v <- spline.value(c(0, 0, 0, 0, 1, 1, 1, 1), c(1, 2, 3, 4), c(0.5, NA, 0, 0.25))
c(is.na(v[2]), max(abs(v[-2] - cubic)) < 1e-14)
spline.value(c(0, 0, 0, 0, 1, 1, 1, 1), c(1, 2, 3, 4), numeric(0))
# knots repeated beyond an end (the end interval empty): the polynomial of
# the nearest interval that is not empty (NaN and Inf before), by SciPy
v1 <- c(2.5, 4.0, 5.5, -0.5)
d1 <- c(3.0, 3.0, 3.0, 3.0)
v2 <- c(4.0, 5.5, 7.0, 8.5)
d2 <- c(3.0, 3.0, 3.0, 3.0)
v3 <- c(17.375, 7.0, 4.125)
d3 <- c(-30.75, -12.0, -0.75)
v4 <- c(0.6875, 5.0, -5.0)
d4 <- c(-5.25, 6.0, -57.0)
kn <- list(c(0, 0, 0, 0, 1, 1, 1, 1, 1), c(0, 0, 0, 0, 1, 1, 1, 1, 2), c(0, 0, 0, 0, 0, 1, 1, 1, 1),
	c(0, 0, 0, 0, 0.5, 1, 1, 1, 1, 1, 1))
cf <- list(1:5, 1:5, c(2, 7, 3, 4, 5), c(1, 2, -3, 4, 5, 6, 7))
at <- list(c(0.5, 1, 1.5, -0.5), c(1, 1.5, 2, 2.5), c(-0.5, 0, 0.5), c(0.25, 1, 1.5))
vs <- list(v1, v2, v3, v4)
ds <- list(d1, d2, d3, d4)
for(i in 1:4) print(c(max(abs(spline.value(kn[[i]], cf[[i]], at[[i]]) - vs[[i]])) < 1e-12,
	max(abs(spline.value(kn[[i]], cf[[i]], at[[i]], deriv = 1) - ds[[i]])) < 1e-12))
spline.value(c(0, 0, 0, 0, 0, 0, 0, 0), 1:4, 0.5)
# a smoothing spline's predictions: NA where x is missing, deriv checked
sx <- c(0.1, 0.5, 1.2, 1.9, 2.3, 3.1, 3.3, 4.0, 4.6, 5.2, 5.5, 6.3)
sy <- sin(sx)
s <- smooth.spline(sx, sy)
at <- c(-1, 0.1, 3, 6.3, 8)
for(d in 0:3) print(identical(predict(s, c(NA, at), deriv = d)$y, c(NA, predict(s, at, deriv = d)$y)))
predict(s, NA)$y
predict(s, at, deriv = -1)
predict(s, at, deriv = 1.5)
predict(s, at, deriv = c(1, 2))
# beyond the data the line: the third derivative there is 0 (4th: 0 inside)
predict(s, c(-1, 8), deriv = 3)$y
predict(s, c(-1, 3, 8), deriv = 4)$y
# a smoothing parameter so small that rounding puts leverages above 1
# (the degrees of freedom came out above the number of points)
smooth.spline(sx, sy, spar = 1e-20)
# and so large that the straight line is lost (the degrees of freedom below 2)
smooth.spline(sx, sy, spar = 1e10)
abs(smooth.spline(sx, sy, spar = 1e4)$df - 2) < 1e-4
for(sp in c(1e-10, 1e-13, 1e-15)) print(smooth.spline(sx, sy, spar = sp)$df <= 12 + 1e-5)
smooth.spline(sx, sy, spar = NA)
smooth.spline(sx, sy, df = NA)
smooth.spline(sx, sy, cv = NA)
# spline bases: knots outside the boundary (a column of zeros before),
# degrees that are no whole numbers (truncated before), empty x
bx <- c(0, 0.2, 0.5, 0.7, 1)
bs(bx, knots = 2)
bs(bx, knots = -1)
ns(bx, knots = 1.5)
bs(bx, knots = NA)
bs(bx, degree = 1.5)
bs(bx, degree = NA)
bs(bx, Boundary.knots = 1)
bs(bx, Boundary.knots = c(1, 0))
bs(numeric(0), df = 3)
dim(bs(bx, knots = 1))
poly(bx, 2.5)
poly(bx, NA)
poly(bx, c(1, 2))
# x in units far from 1: the squared norms left the range of doubles (NaN
# and Inf columns before); the columns do not depend on the units
p0 <- poly(c(1, 2, 4, 5, 9), 3)
for(s in c(1e200, 1e-200, 1e60, 1e-300)) print(max(abs(unclass(poly(c(1, 2, 4, 5, 9) * s, 3)) - unclass(p0))) < 1e-14)
p <- poly(c(1, 2, 4, 5, 9) * 2^700, 3)
identical(unclass(p)[, ], unclass(p0)[, ])
identical(unclass(poly(c(3, 6) * 2^700, 3, coefs = attr(p, "coefs")))[, ],
	unclass(poly(c(3, 6), 3, coefs = attr(p0, "coefs")))[, ])
poly(c(1, Inf, 3), 1)
bs(c(0, 0.5, 2), Boundary.knots = c(0, 1))
# ace and avas: convergence threshold missing, predictors all constant
ax <- matrix(c(0.52, 0.11, 0.83, 0.37, 0.95, 0.24, 0.68, 0.05, 0.44, 0.79, 0.31, 0.6, 0.16, 0.9, 0.02, 0.71, 0.48, 0.27, 0.85, 0.39), 10, 2)
ay <- exp(ax[, 1]) + ax[, 2]
ace(ax, ay, delrsq = NA)
avas(ax, ay, delrsq = NA)
ace(ax, ay, delrsq = -1)
ace(ax, ay, ns = 1.5)
ace(matrix(1, 10, 2), ay)
ace(ax, ay, wt = c(1, rep(0, 9)))
ace(ax, ay)$rsq > 0.9
