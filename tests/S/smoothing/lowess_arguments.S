# lowess given a bad f, iter or delta: refused naming it.  A negative iter
# once returned every fitted value 0 (the routine computes nothing then), an
# infinite one ran 2^63 - 1 passes, NA and Inf reached the routine as its
# argument numbers.
x <- c(4.2, 1.5, 3.3, 8.1, 2.7, 6.4, 5.0, 9.9, 7.3, 0.6)
y <- c(2.1, 0.4, 1.9, 5.2, 1.3, 3.9, 3.1, 6.5, 4.4, 0.2)
lowess(x, y, iter = -1)
lowess(x, y, iter = NA)
lowess(x, y, iter = Inf)
lowess(x, y, iter = 2.5)
lowess(x, y, f = NA)
lowess(x, y, f = Inf)
lowess(x, y, delta = NA)
lowess(x, y, delta = "a")
# a good call: with f = 1, no robustness pass and no skipping, the fit at the
# smallest x is the tricube-weighted least-squares line there (the farthest
# point has weight 0), -0.0109790596 by numpy
lowess(x, y, f = 1, iter = 0, delta = 0)$y[1]
cat("the session goes on\n")
