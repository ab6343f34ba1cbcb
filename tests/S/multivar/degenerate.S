# Degenerate input for factor analysis and common principal components.
# Factor models with negative degrees of freedom ((p - k)^2 < p + k) have
# no determined loadings: 2 factors of 3 or 4 variables are refused, 1 of 3
# (0 degrees of freedom) and 2 of 5 are fitted.
r3 <- matrix(c(1, .6, .5, .6, 1, .4, .5, .4, 1), 3)
r4 <- matrix(c(1, .6, .5, .4, .6, 1, .4, .3, .5, .4, 1, .35, .4, .3, .35, 1), 4)
r5 <- matrix(0.3, 5, 5)
r5[(0:4) * 6 + 1] <- 1
factor.mle(r3, 2)
factor.mle(r4, 2)
factor.mle(r3, 1)$converged
factor.mle(r5, 2)$converged
# A singular covariance matrix (variable 4 repeats variable 3).
r4s <- r4
r4s[4, ] <- r4s[3, ]
r4s[, 4] <- r4s[, 3]
factor.mle(r4s, 1)
# Common principal components of matrices whose diagonal elements are
# equal: the axes are (1, 1)/sqrt(2) and (1, -1)/sqrt(2) (NumPy's eigh), the
# rotated matrices diag(3, 1) and diag(4, 2).  The G step used to stay at
# the identity and report convergence.
b <- matrix(c(2, 1, 1, 2), 2)
b2 <- matrix(c(3, 1, 1, 3), 2)
for(method in c("G", "closed")) for(covs in list(list(b), list(b, b2))) {
	z <- common.pc(covs, rep(10, length(covs)), method = method)
	d <- z$diagonalized
	print(c(max(abs(abs(z$B) - sqrt(0.5))), max(abs(d[1, 2, ])),
		max(abs(sort(c(d[1, 1, 1], d[2, 2, 1])) - c(1, 3))), z$status) < 1e-12)
}
z <- common.pc(list(b, b2), c(10, 10))
d <- z$diagonalized
max(abs(c(d[1, 1, 2], d[2, 2, 2]) - c(d[1, 1, 1], d[2, 2, 1]) - 1)) < 1e-12
