# var and cor of columns multiplied by huge and tiny scales: the sums of
# squares must neither overflow (1e154: the squares exceed the largest
# double though the variance does not) nor underflow, and a correlation
# does not depend on the scale.  Expected values: make_scales.py (exact
# fractions rounded once to double).
u <- c(1, 2, 3, 4); v <- c(2, 1, 4, 3)
ok <- function(label, got, want, tol = 1e-14) {
	good <- length(got) == length(want) && all(!is.na(got)) && all((got == want) |
		abs(got - want) <= tol * abs(want))
	cat(label, if(good) "ok" else "MISMATCH", "\n")
	if(!good) print(got)
	invisible(good)
}
# scale, var(u s), var(v s), cov(u s, v s); the denormal case is allowed
# the rounding of a denormal result (relative 1e-3 at 1e-320)
cases <- list(list(1e200, Inf, Inf, Inf, 1e-14), list(1e154, 1.6666666666666668e+308,
	1.6666666666666668e+308, 1e+308, 1e-14), list(1e-154, 1.6666666666666667e-308,
	1.6666666666666667e-308, 1e-308, 1e-14), list(1e-160, 1.6665e-320, 1.6665e-320, 1e-320,
	1e-3), list(1e-200, 0, 0, 0, 0))
for(k in cases) {
	s <- k[[1]]
	x <- cbind(u * s, v * s)
	lab <- paste("scale", s)
	ok(paste(lab, "var"), as.vector(var(x)), c(k[[2]], k[[4]], k[[4]], k[[3]]), k[[5]])
	ok(paste(lab, "var(x, y)"), var(u * s, v * s), k[[4]], k[[5]])
	ok(paste(lab, "cor"), as.vector(cor(x)), c(1, 0.6, 0.6, 1))
	ok(paste(lab, "cor(x, y)"), cor(u * s, v * s), 0.6)
	ok(paste(lab, "cor, one huge and one tiny column"), cor(u * s, v / s), 0.6)
}
# pairwise-complete rows (rows 1, 2 and 4)
a <- c(1, 2, NA, 4); b <- c(2, 1, 4, 3)
for(s in c(1e200, 1e-200)) ok(paste("available cor, scale", s),
	cor(a * s, b * s, na.method = "available"), 0.6546536707079771)
ok("available cov, scale 1e154", var(a * 1e154, b * 1e154, na.method = "available"), 1e308)
ok("available cov, scale 1e-160", var(a * 1e-160, b * 1e-160, na.method = "available"), 1e-320, 1e-3)
# ordinary scales keep every bit: the scaled sums equal the plain ones
x <- cbind(c(0.1, 0.7, 0.35, 1.9, 2.2), c(3, 1, 4, 1, 5))
z <- .C("S_Var1_NA", 5L, 2L, x, nacode = 0L, integer(2), integer(4), r = double(4))$r / 4
identical(as.vector(var(x)), z)
# the trimmed correlation works in single precision: 1e200 was refused as
# infinite and 1e-200 gave NA; a correlation does not depend on the scale
x <- cbind(1:10, c(2, 1, 4, 3, 6, 5, 8, 7, 10, 9))
r <- cor(x, trim = 0.1)
for(s in c(1e200, 1e40, 1e-40, 1e-200)) ok(paste("trimmed cor, scale", s),
	as.vector(cor(x * s, trim = 0.1)), as.vector(r), 1e-6)
ok("trimmed cor(x, y), scales 1e200 and 1e-200", cor(x[, 1] * 1e200, x[, 2] * 1e-200, trim = 0.1),
	r[1, 2], 1e-6)
