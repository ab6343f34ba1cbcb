# Additive models at their edges.
# Perfectly separated binomial data (0 below x = 10.5, 1 above): no finite
# estimate exists, the fits approach y and the deviance 0 (closed form).
# The fitted probabilities reached exactly 0 and 1, the working weights 0,
# and the fits came back NA (s()) or stopped in the smoother (lo()).
yb <- rep(c(0, 1), c(10, 10))
x <- 1:20
for(f in list(yb ~ x, yb ~ s(x), yb ~ lo(x))) {
	g <- gam(f, family = "binomial")
	print(c(any(is.na(g$fitted.values)), max(abs(g$fitted.values - yb)) < 1e-3,
		g$deviance < 1e-3))
}
# A response the same 0/1 pattern but not separated keeps the fit of the
# logistic regression (statsmodels GLM, make_gam_edges.py): -3.98114, 0.379156
yo <- yb
yo[c(5, 15)] <- c(1, 0)
round(gam(yo ~ x, family = "binomial", epsilon = 1e-12)$coefficients, 6)
# an error inside the smoother of a scoring fit is reported once and the
# session goes on (it came twice, then "Error during wrapup")
gam(rep(c(0, 1), 10) ~ lo(rep(1:2, 10)), family = "binomial")
cat("after\n")
# weights that are all 0 (the fit was coefficients 0 and deviance NA)
gam(yo ~ s(x), weights = rep(0, 20))
# local scoring stopped at maxit is said so
g <- gam(yo ~ x, family = "binomial", maxit = 2)
g$iter
