# Loess fits: direct fits against weighted local least squares computed
# independently, kept surfaces, statistics, extrapolation and refusals.
x <- c(0.5, 1.3, 2.1, 2.9, 4.2, 5, 5.4, 6.8, 7.7, 9.1)
y <- c(0.646, 1.397, 1.563, 1.206, 0.528, 0.708, 1.027, 2.761, 3.555, 3.352)
nx <- c(1, 3.3, 6, 8.8)
round(loess.direct(x, y, nx, span = 0.8, degree = 2), 6)
round(loess.direct(x, y, nx, span = 0.8, degree = 1), 6)
i <- 1:20
x2 <- cbind(((i * 0.618034) %% 1) * 4, ((i * 0.414214) %% 1) * 3)
z2 <- round(x2[, 1] * x2[, 2] - x2[, 1] + cos(x2[, 2]), 4)
round(loess.direct(x2, z2, rbind(c(1, 1), c(2.5, 0.7), c(3.2, 2.4)), span = 0.6), 6)
# degree 1 with the second coordinate of degree 0: local lines in the first
nq <- rbind(c(1, 1), c(2.5, 0.7), c(3.2, 2.4))
round(.C("loess_dfit", z2, as.double(x2), as.double(nq), as.double(rep(1, 20)), 0.6, 1:1, 2:2,
	as.integer(c(1, 0)), 0:0, 2:2, 20:20, 3:3, fit = double(3))$fit, 6)
# the second coordinate conditionally parametric: distances on the first only
round(.C("loess_dfit", z2, as.double(x2), as.double(nq), as.double(rep(1, 20)), 0.6, 1:1, 1:1,
	as.integer(c(1, 1)), 0:0, 2:2, 20:20, 3:3, fit = double(3))$fit, 6)
# an interpolated surface, kept and evaluated again at the data
f <- loess.fit(x, y, span = 0.8, degree = 2, cell = 0.2, statistics = "none")
f$kd$parameter[1:3]
max(abs(predict.loess.surface(f$kd, x) - f$fitted)) < 1e-12
c(f$trace, length(f$kd$a))
# direct exact and approximate statistics share the diagonal; the trace is its sum
a <- loess.fit(x, y, span = 0.8, surface = "direct", statistics = "approximate")
e <- loess.fit(x, y, span = 0.8, surface = "direct", statistics = "exact")
max(abs(a$diagonal - e$diagonal)) < 1e-12
abs(e$trace - sum(e$diagonal)) < 1e-12
# the exact operator's rows sum to 1 (local models with an intercept)
L <- loess.direct(x, y, x, span = 0.8, se = T)$L
max(abs(L %*% rep(1, 10) - 1)) < 1e-12
max(abs(L %*% y - loess.direct(x, y, x, span = 0.8))) < 1e-12
ie <- loess.fit(x, y, span = 0.8, statistics = "exact")
i1 <- loess.fit(x, y, span = 0.8, statistics = "approximate")
abs(ie$trace - i1$trace) < 1e-12
# degree 1 on a straight line reproduces it, at the data and between
lf <- loess.fit(x, 2 * x + 1, span = 0.5, degree = 1, statistics = "none")
max(abs(lf$fitted - (2 * x + 1))) < 1e-10
max(abs(predict.loess.surface(lf$kd, c(0.7, 3.14, 8)) - c(2.4, 7.28, 17))) < 1e-10
# degree 0: tricube-weighted means; its surface builds and evaluates
round(loess.direct(x, y, nx, span = 0.8, degree = 0), 6)
f0 <- loess.fit(x, y, span = 0.8, degree = 0, statistics = "none")
max(abs(predict.loess.surface(f0$kd, x) - f0$fitted)) < 1e-12
s2 <- loess.fit(x2, z2, span = 0.6, degree = 2, statistics = "none")
max(abs(predict.loess.surface(s2$kd, x2) - s2$fitted)) < 1e-12
# one leaf (cell 1): its width is the box, 9.1 - 0.5 with margins 0.043
one <- loess.fit(x, y, span = 0.8, cell = 1, statistics = "none")
length(one$kd$a)
w <- 8.6 * 1.01
lower <- 0.5 - 0.043
predict.loess.surface(one$kd, lower - 0.0005 * w) - predict.loess.surface(one$kd, lower) < 0.01
predict.loess.surface(one$kd, lower - 0.002 * w)
# refusals: an unknown mode, a damaged surface, a span too small
.C("loess_raw", y, x, rep(1.5, 10), rep(1.5, 10), 1:1, 10:10, 0.8, 2:2, 1:1, 2:2, 0:0, 0.2,
	"direct/none ", f = double(10), integer(7), integer(200), double(200), double(2),
	double(400), double(10), double(1), double(1), double(1), 0:0)
.C("loess_raw", y, x, rep(1.5, 10), rep(1.5, 10), 1:1, 10:10, 0.8, 2:2, 1:1, 2:2, 0:0, 0.2,
	"interpolate/exact", f = double(10), integer(7), integer(200), double(200), double(2),
	double(400), double(10), double(1), double(1), double(1), 0:0)
bad <- f$kd
bad$parameter[4] <- 13:13
predict.loess.surface(bad, 1)
.C("loess_ifit", as.integer(c(1, 10, 2, 11, 7, 3, 849)), f$kd$a, f$kd$xi, f$kd$vert,
	f$kd$vval, 1:1, 1.0, fit = double(1))
bad <- f$kd
bad$a[1] <- 5:5
predict.loess.surface(bad, 1)
bad <- f$kd
bad$a[5] <- 1:1
predict.loess.surface(bad, 1)
loess.fit(x, y, span = 0.2, degree = 2)
# all neighbours with weight 0: two warnings, then the boundary error; all
# points at the fit point: a zero-width neighbourhood
loess.direct(x, y, 1.25, span = 0.8, weights = as.double(rep(0, 10)))
loess.direct(as.double(rep(2, 10)), y, 2, span = 0.8)
# the warning printer: message, one blank per value, the values
w <- .Fortran("ehg184", "at ", c(0.5, 1.25), 2:2, 1:1)
# a two-predictor surface on many cells stays continuous across cell edges:
# steps along lines are no larger than the slope times the step
i <- 1:200
x3 <- cbind(((i * 0.618034) %% 1) * 4, ((i * 0.414214) %% 1) * 3)
s3 <- loess.fit(x3, sin(x3[, 1]) * x3[, 2] + cos(x3[, 2]), span = 0.3, cell = 0.05,
	statistics = "none")
length(s3$kd$a) > 40
t <- seq(0.1, 3.9, length = 20001)
for(yy in c(0.37, 1.5, 2.63)) {
	v <- predict.loess.surface(s3$kd, cbind(t, yy))
	print(max(abs(v[-1] - v[-length(v)])) < 2e-3)
}
# a span above 1 widens the radius: squared radius = span times the largest
# squared distance
round(loess.direct(x, y, nx, span = 1.5), 6)
# at a vertex the surface is the vertex's fitted value: the box corners
# (vertices 1 and 2) and the cut of cell 1 (vertex 3)
k <- f$kd
max(abs(predict.loess.surface(k, c(k$vert, k$xi[1])) - k$vval[c(1, 3, 5)])) < 1e-12
# the trace approximated from the span alone (degree 2, one predictor)
abs(loess.fit(x, y, span = 0.8, statistics = "2.approx")$trace - 4.120312482118607) < 1e-14
# the operator of the interpolated surface reproduces its fit; direct fits
# with operator rows: family 1 one fit, family 0 refits with the robustness
# weights, any other family computes nothing
Li <- .C("loess_ise", y, x, x, as.double(rep(1, 10)), 0.8, 2:2, 1:1, 2:2, 0:0, 0.2, 1:1,
	10:10, 10:10, double(10), L = double(100))$L
max(abs(matrix(Li, 10, 10) %*% y - f$fitted)) < 1e-12
rw <- c(1, 1, 0.5, 1, 1, 1, 0.2, 1, 1, 1)
se1 <- .C("loess_dfitse", y, x, as.double(nx), as.double(rep(1, 10)), rw, 1:1, 0.8, 2:2, 1:1,
	2:2, 0:0, 1:1, 10:10, 4:4, fit = double(4), L = double(40))
max(abs(matrix(se1$L, 4, 10) %*% y - se1$fit)) < 1e-12
se0 <- .C("loess_dfitse", y, x, as.double(nx), as.double(rep(1, 10)), rw, 0:0, 0.8, 2:2, 1:1,
	2:2, 0:0, 1:1, 10:10, 4:4, fit = double(4), L = double(40))
max(abs(se0$L - se1$L)) < 1e-15
max(abs(se0$fit - loess.direct(x, y, nx, weights = rw, span = 0.8))) < 1e-12
se2 <- .C("loess_dfitse", y, x, as.double(nx), as.double(rep(1, 10)), rw, 2:2, 0.8, 2:2, 1:1,
	2:2, 0:0, 1:1, 10:10, 4:4, fit = as.double(rep(7, 4)), L = double(40))
c(se2$fit, sum(se2$L))
