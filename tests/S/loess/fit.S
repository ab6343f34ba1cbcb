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
	f$kd$vval, 1:1, 1, fit = double(1))
bad <- f$kd
bad$a[1] <- 5:5
predict.loess.surface(bad, 1)
bad <- f$kd
bad$a[5] <- 1:1
predict.loess.surface(bad, 1)
loess.fit(x, y, span = 0.2, degree = 2)
