# factor.mle: maximum-likelihood factor analysis of a 6-variable correlation
# matrix with two factors.  References from statsmodels' Factor(method = 'ml')
# as a black box: the uniquenesses, and the off-diagonal elements of the
# fitted correlations L L' (in the order (1,2), (1,3), .., (5,6)), which do
# not depend on how the loadings are rotated.
R <- matrix(c(1.0, 0.6, 0.46, 0.17, 0.22, 0.03, 0.6, 1.0, 0.44, 0.19, 0.28, 0.1, 0.46, 0.44,
  1.0, 0.06, 0.1, 0.02, 0.17, 0.19, 0.06, 1.0, 0.46, 0.37, 0.22, 0.28, 0.1, 0.46, 1.0, 0.28,
  0.03, 0.1, 0.02, 0.37, 0.28, 1.0), 6)
U <- c(0.38243955, 0.40861085, 0.6546435, 0.43643648, 0.60742678, 0.75950754)
LL <- c(0.60164315, 0.4571949, 0.15736215, 0.22701, 0.05170445, 0.43939606, 0.20574994,
  0.26145998, 0.08559726, 0.05646626, 0.12192786, -0.00204471, 0.46010994, 0.36477655,
  0.28919955)
upper <- function(M) { v <- double(0); for(i in 1:5) v <- c(v, M[i, (i + 1):6]); v }
f <- factor.mle(R, 2)
max(abs(f$uniquenesses - U)) < 1e-5
max(abs(upper(f$loadings %*% t(f$loadings)) - LL)) < 1e-5
# at the optimum the communalities and uniquenesses add up to 1
max(abs((f$loadings^2) %*% c(1, 1) + f$uniquenesses - 1)) < 1e-6
f$converged
# a covariance matrix with the same correlations gives the same fit
sd <- c(1, 2, 3, 0.5, 4, 10)
g <- factor.mle(R * matrix(sd, 6, 6) * t(matrix(sd, 6, 6)), 2)
max(abs(g$uniquenesses - f$uniquenesses)) < 1e-10
# one iteration is not enough: reported as not converged
h <- factor.mle(R, 2, maxit = 1)
c(h$converged, h$iterations)
# bad input
factor.mle(R, 6)
factor.mle(R[1:2, ], 1)
