# Beyond the data a smoothing spline goes on as the straight line of its
# nearer end.  The values and slopes are those of an independent fit of the
# same smoothing spline (matched in degrees of freedom): f(1) + (x - 1) f'(1)
# on the left, f(20) + (x - 20) f'(20) on the right.
x <- 1:20; y <- sin(x/3) + (x %% 3)/5
fit <- smooth.spline(x, y, df = 6)
p <- predict(fit, c(-5, 0, 25, 30))$y
max(abs(p - c(-0.4570509, 0.4916557, 2.5681959, 4.4993353))) < 1e-3
s <- predict(fit, c(-5, 30), deriv = 1)$y
max(abs(s - c(0.1897413, 0.3862279))) < 1e-4
