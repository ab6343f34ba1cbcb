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
