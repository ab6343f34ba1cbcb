# Degenerate designs for the robust regressions.
# Every elemental subset singular (a column equal to the intercept, or one
# column twice another): refused by all three fits, as ltsreg and lmRob.mm
# did already; lmsreg answered zeros.
lmsreg(rep(1, 6), 1:6)
lmsreg(cbind(1:6, 2 * (1:6)), 1:6, all = T)
lmsreg(cbind(1:6, 2 * (1:6)), 1:6, intercept = F)
ltsreg(rep(1, 6), 1:6)
lmRob.mm(rep(1, 6), 1:6)
# Six identical rows of ten: the best 7 rows span only two of the three
# coefficients, so the least-squares refinement has no unique answer; the
# fit stays exact on at least 7 rows (here the plane through the three
# distinct points (1, 1) -> 2, (2, 5) -> 7, (3, 3) -> 1, which NumPy's
# solve gives as 2.5, -7/3, 11/6).
xx <- cbind(c(1, 1, 1, 1, 1, 1, 2, 3, 4, 5), c(1, 1, 1, 1, 1, 1, 5, 3, 8, 1))
yy <- c(2, 2, 2, 2, 2, 2, 7, 1, 9, 4)
set.seed(2)
l <- ltsreg(xx, yy)
sum(abs(l$residuals) < 1e-9) >= l$quan
l$objective < 1e-20
all(abs(l$residuals - (yy - cbind(1, xx) %*% l$coefficients)) < 1e-12)
# An exact fit, on all ten points or on seven of them: the residuals that
# carry weight are 0, and so is the covariance f sigma^2 (X'X)^-1 (it was
# the unscaled (X'X)^-1).
x <- 1:10
set.seed(3)
m <- lmRob.mm(x, 2 * x + 1)
c(max(abs(m$coefficients - c(1, 2))), max(abs(m$cov))) < 1e-12
set.seed(3)
m <- lmRob.mm(x, c(30, 40, 50, 2 * x[-(1:3)] + 1))
c(max(abs(m$coefficients - c(1, 2))), max(abs(m$cov))) < 1e-12
# with noise the covariance is f sigma^2 (X'X)^-1 (f from the residuals)
set.seed(3)
m <- lmRob.mm(x, 2 * x + 1 + c(0.3, -0.2, 0.1, 0.4, -0.3, 0.05, -0.1, 0.2, -0.4, 0.1))
X <- cbind(1, x)
r <- m$cov / solve(t(X) %*% X)
c(max(abs(r - r[1])) < 1e-10, r[1] > 0)
