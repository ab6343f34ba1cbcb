# Smoothing splines need four distinct x values of positive weight: with
# fewer the cross-validation criteria are 0/0 and were minimised by any
# interpolant (three weighted points gave df 3 and spar near 0), and all
# weights 0 were reported as a smoothing parameter out of range.
y <- c(1, 3, 2, 5, 4, 6, 8, 7, 9, 10)
smooth.spline(1:10, y, w = c(1, 1, 1, 0, 0, 0, 0, 0, 0, 0))
smooth.spline(1:10, y, w = rep(0, 10))
smooth.spline(c(1, 1, 2, 2, 3, 3, 4, 4, 5, 5), y, w = c(1, 1, 1, 1, 1, 1, 0, 0, 0, 0))
# four weighted values fit; at a given spar the fit has df between 2 and 4
s <- smooth.spline(1:10, y, w = c(1, 1, 1, 1, 0, 0, 0, 0, 0, 0), spar = 1e-3)
c(s$df > 2, s$df < 4)
