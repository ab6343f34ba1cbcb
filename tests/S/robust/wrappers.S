# The S functions over the robust routines.  References: the exhaustive
# least-median and least-trimmed searches and the exhaustive minimum
# covariance determinant in NumPy; the MM estimate is checked against its
# estimating equation with the bisquare psi written out here.
near <- function(a, b, tol = 1e-9) all(abs(a - b) <= tol * (1 + abs(b)))
x <- c(0.86, 2.37, 8.01, 5.82, 0.94, 4.33, 4.79, 1.6, 7.35, 1.14, 3.91, 5.17, 4.31, 5.87, 7.38,
	9.56, 2.84, 6.49, 6.96, 2.93, 0.01, 9.73, 2.98, 3.14, 8.92, 5.85, 4.71, 7.73, 0.3, 7.07)
y <- c(8.99, 10.04, 13.45, 12.2, 1.52, 3.5, 1.98, 2.31, 4.2, 0.74, 3.09, 3.94, 2.93, 3.4, 4.7,
	5.75, 3.12, 4.62, 4.58, 3.02, 0.9, 5.4, 2.78, 2.86, 5.35, 3.53, 3.47, 3.62, 1.5, 4.78)
l <- lmsreg(x, y, all = T)
near(l$objective, 0.25063711911357356)
l$best
near(l$coefficients, c(1.6185041551246537, 0.4404432132963988))
# MM: the final coefficients solve sum x psi(r / s) = 0 at the fixed scale
set.seed(1)
m <- lmRob.mm(x, y)
m$scale == m$S.scale
u <- m$residuals / m$scale
c <- 4.685
psi <- u * (1 - (u / c)^2)^2 * (abs(u) < c)
max(abs(t(cbind(1, x)) %*% psi)) < 1e-6
near(m$residuals, y - cbind(1, x) %*% m$coefficients)
near(m$cov, t(m$cov))
# least trimmed squares on clean data with two outliers: by default quan is
# (n + p + 1)/2 rounded down, 7; then quan = 8
x12 <- x[1:12]
y12 <- 1 + 0.5 * x12 + c(0.3, -0.2, 0.1, 0.4, -0.3, 0.05, -0.1, 0.2, -0.4, 0.1, 0, -0.15)
y12[c(2, 5)] <- y12[c(2, 5)] + 6
set.seed(4)
lt <- ltsreg(x12, y12)
lt$quan
near(lt$objective, 0.0018203714765324397)
near(lt$coefficients, c(1.40032048, 0.39638546), 1e-8)
set.seed(4)
lt <- ltsreg(x12, y12, quan = 8)
near(lt$objective, 0.004503474400990394)
near(lt$coefficients, c(1.3315215980557298, 0.40901637103101723))
# minimum covariance determinant: the exhaustive optimum for n = 12, h = 7
xm <- matrix(c(4.0, 3.7, 3.5, 0.1, -0.5, 0.5, 0.1, -0.0, -1.3, -1.9, -1.8, -1.3, 4.3, 3.1, 3.0,
	1.3, -0.6, 0.4, -0.9, 0.7, -0.5, -1.3, -0.2, 0.3), 12)
mc <- cov.mcd(xm, 7)
near(mc$det, 0.22544166666666668)
mc$best
mc$code
cov.mcd(xm, 5)
# the whole sample is its own MCD: its mean and covariance (NumPy)
w <- cov.mcd(xm, 12)
near(w$center, c(0.425, 0.8)) && near(w$cov, c(4.59295455, 3.52, 3.52, 3.18181818), 1e-8)
near(w$raw.cov, w$cov) && near(w$det, 2.2235462809917457)
w$best
# one column: the best 6 of 10 values by exhaustive search, variance 11/9;
# cov holds it corrected by the factor 2.1587 squared, as with more columns
u <- cov.mcd(c(1, 2, 3, 4, 5, 6, 7, 100, 3, 1), 6)
u$best
near(c(u$center, u$raw.cov, u$det), c(7/3, 11/9, 11/9)) && near(u$cov, 5.695538009193014, 1e-7)
u$wt
# an exact fit: 9 of 10 points on a line, their mean and covariance
e <- cov.mcd(cbind(1:10, c(2 * (1:9), 50)))
e[c("center", "cov", "raw.cov", "det", "code", "count")]
ltsreg(x12, c(NA, y12[-1]))
cat("after\n")
