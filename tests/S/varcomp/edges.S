# varcomp at its edges: balanced one-way layouts against their closed
# forms, an unbalanced one against statsmodels' MixedLM, and input that
# must be refused rather than fitted.  Expected values: make_edges.py.
ok <- function(label, got, want, tol) {
	good <- length(got) == length(want) && all(!is.na(got)) &&
		all(abs(got - want) <= tol * (1 + abs(want)))
	cat(label, if(good) "ok" else "MISMATCH", "\n")
	if(!good) print(got)
	invisible(good)
}
g <- rep(1:4, rep(3, 4))
one <- rep(1, 12)
spread <- c(5.1, 4.8, 5.6, 7.2, 6.9, 7.7, 4.0, 4.4, 3.9, 6.1, 5.5, 6.0)
negative <- c(5, 6, 7, 6, 5, 7, 7, 6, 5, 6, 7, 5)
# response, groups, method, expected (group variance, residual variance,
# intercept), tolerance
cases <- list(
	list("balanced ML", spread, g, "ML", c(1.28, 0.125, 5.6), 1e-6),
	list("balanced ML, boundary", negative, g, "ML", c(0, 2/3, 6), 1e-6),
	list("balanced MINQUE", spread, g, "MINQUE", c(1.7205555555555552, 0.125), 1e-10),
	list("balanced MINQUE, negative", negative, g, "MINQUE", c(-1/3, 1), 1e-10),
	list("unused level code", spread, c(1, 3, 4, 5)[g], "ML", c(1.28, 0.125, 5.6), 1e-6),
	list("unbalanced ML", spread, c(1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4), "ML",
		c(0.9628872069647615, 0.34748393226033003, 5.457735462500782), 2e-5))
for(k in cases) {
	v <- varcomp(k[[2]], k[[3]], one, method = k[[4]])
	ok(k[[1]], c(v$variances, v$coefficients), k[[5]], k[[6]])
	if(k[[4]] == "ML") cat("  converged:", v$code >= 1 && v$code <= 4, "\n")
}
# y in very large or very small units: the estimates carry the units (the
# search used to stop at once below about 1e-5 and to wander above 1e50;
# MINQUE gave zeros above about 1e10)
for(u in c(1e100, 1e20, 1e-6, 1e-100)) {
	v <- varcomp(spread * u, g, one)
	ok(paste("ML in units of", u), c(v$variances / u^2, v$coefficients / u), c(1.28, 0.125, 5.6),
		1e-6)
	v <- varcomp(spread * u, g, one, method = "MINQUE")
	ok(paste("MINQUE in units of", u), v$variances / u^2, c(1.7205555555555552, 0.125), 1e-10)
}
# the fixed-effect matrix in such units (the search wandered off or did
# not move)
for(u in c(1e-8, 1e8, 1e100)) {
	v <- varcomp(spread, g, one * u)
	ok(paste("ML with x in units of", u), c(v$variances, v$coefficients * u), c(1.28, 0.125, 5.6),
		1e-6)
}
v <- varcomp(spread, g, cbind(one, 1:12))
w <- varcomp(spread, g, cbind(one * 2^-30, 2^20 * (1:12)))
cat("power-of-two units of x change only the coefficients' units:",
	all(w$coefficients * c(2^-30, 2^20) == v$coefficients) && all(w$variances == v$variances), "\n")
v <- varcomp(spread, g, one)
w <- varcomp(spread * 2^40, g, one)
cat("power-of-two units change only the units:", all(w$variances == v$variances * 2^80) &&
	all(w$coefficients == v$coefficients * 2^40) && all(w$random == v$random * 2^40) &&
	abs(w$objective - v$objective - 12 * 40 * log(2)) < 1e-12, "\n")
v <- varcomp(spread, g, one, start = c(1, 0.5, 5))
w <- varcomp(spread * 2^-40, g, one, start = c(2^-80, 2^-81, 5 * 2^-40))
cat("and so does a start in those units:", all(w$variances == v$variances * 2^-80) &&
	all(w$coefficients == v$coefficients * 2^-40), "\n")
# a response without spread about its mean, and without fixed effects:
# the start is its mean square, not a zero variance
v <- varcomp(rep(3, 12), g)
cat("constant response searched from a usable start:", v$info == 0 && v$iterations > 0, "\n")
v <- varcomp(7.5, 1)
cat("one observation: the variances share its square:", abs(sum(v$variances) - 56.25) < 1e-6, "\n")
# refused
y.na <- spread; y.na[2] <- NA
varcomp(y.na, g, one)
varcomp(y.na, g, method = "MINQUE")
varcomp(spread, g + 0.5, one)
varcomp(spread, g, cbind(one, 1:12, 2 * (1:12)))
varcomp(spread, g, start = c(1, -1))
varcomp(spread, g, one, start = c(1, 0, 5))
varcomp(spread, g, one, start = c(1, NA, 5))
cat("after\n")
