# One outlier far beyond the rejection points of a robust autoregression:
# Huber's psi is constant out there and the bisquare's and the leverage
# weight are 0, so the estimating equations, and the fit, are the same
# however far out it lies (up to single-precision rounding: 1e-4 here).
# Beyond about 1e19 the squared residual of the rejected lag vector
# overflowed single precision and 0 * Inf made the scale, and then the
# coefficients, NaN or absurd.
x <- c(1.2, 0.5, -0.3, 0.8, 1.9, 0.4, -1.1, -0.2, 0.6, 1.4, 0.9, -0.5, 0.3, 0.7, -0.8, 0.1)
fit <- function(big, p)
{
	xo <- x
	xo[5] <- big
	g <- ar.gm(xo, p)
	c(g$ar, g$sinnov, g$chat, g$rmu, g$sd, g$w)
}
near <- function(a, b) !anyMissing(a) && max(abs(a - b)) < 1e-4
for(p in 1:2) {
	r <- fit(1e4, p)
	cat(p, near(fit(1e6, p), r), near(fit(1e19, p), r), near(fit(1e20, p), r),
		near(fit(1e25, p), r), near(fit(1e30, p), r), near(fit(3e38, p), r), "\n")
	r <- fit(-1e4, p)
	cat(p, near(fit(-1e20, p), r), near(fit(-1e30, p), r), "\n")
}
r <- fit(1e4, 3)
near(fit(1e20, 3), r)
# order 3 with 1e36: the weighted least squares of single-precision data
# cannot hold it (the row of the outlier, scaled by the root of its tiny
# weight, swamps the rest); an error, not estimates of NaN
fit(1e36, 3)
# the cleaned series and refitted models of the filter, smoother and
# averaging with such an outlier in the series
g <- ar.gm(x, 2)
xo <- x
xo[9] <- 1e30
f <- acm.filt(xo, g)
a <- acm.ave(xo, g)
s <- acm.smo(xo, g)
anyMissing(c(f$ar, f$si, f$filt, f$st, a$ar, a$si, a$smo, a$st, s$ar, s$si, s$smo, s$st))
max(abs(c(f$filt[9], a$smo[9], s$smo[9]))) < 3
