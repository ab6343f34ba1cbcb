# ppreg on data in very large or very small units.  The single-index model
# y = (a.x)^2 with a = (0.6, 0.8) and no noise: one term must recover a up
# to sign (within 0.01) and leave a fraction fl2 below 1e-3 unexplained,
# whatever the units of x and y (single precision overflows in squares of
# values beyond about 1e19 and underflows below about 1e-19; before, x in
# units of 1e30 gave a NaN direction, 1e15 an overflow error, and y in
# units of 1e30 or 1e-30 no term at all).
n <- 50
x <- cbind(((1:n) %% 7) / 7, ((1:n) %% 11) / 11)
y <- as.vector(x %*% c(0.6, 0.8))^2
base <- ppreg(x, y, maxterm = 1, minterm = 1)
# scale of x, scale of y
cases <- list(c(1, 1), c(1e30, 1), c(1e15, 1), c(1e-15, 1), c(1e-30, 1), c(1, 1e30),
	c(1, 1e19), c(1, 1e-19), c(1, 1e-30), c(1e-30, 1e30))
for(s in cases) {
	f <- ppreg(x * s[1], y * s[2], maxterm = 1, minterm = 1)
	good <- all(!is.na(f$alpha)) && max(abs(abs(f$alpha[1, ]) - c(0.6, 0.8))) < 0.01 &&
		f$fl2 < 1e-3 && max(abs(f$ypred)) < 0.05 * s[2] &&
		max(abs(f$z[, 1] / s[1] - base$z[, 1])) < 1e-3
	cat("x scale", s[1], "y scale", s[2], if(good) "ok" else "MISMATCH", "\n")
}
# scaling by powers of two changes nothing but the units of ypred and z
same <- function(a, b) cat(all(dim(a) == dim(b)) && max(abs(a - b)) == 0, "\n")
f <- ppreg(x * 2^90, y * 2^-100, maxterm = 1, minterm = 1)
same(f$alpha, base$alpha); same(f$fl2, base$fl2); same(f$zhat, base$zhat)
same(f$ypred * 2^100, base$ypred); same(f$z * 2^-90, base$z)
g <- ppreg(x * 2^90, y * 2^-100, maxterm = 1, minterm = 1, xpred = x[1:3, ] * 2^90)
h <- ppreg(x, y, maxterm = 1, minterm = 1, xpred = x[1:3, ])
same(g$ypred * 2^100, h$ypred)
