# More settings that reached a compiled routine as its argument numbers:
# fft of missing or infinite values, smooth.spline's df.offset, penalty and
# control.spar, optimize's tol given a string; each refused naming it.
fft(c(1, NA, 3))
fft(c(1, Inf, 3))
x <- c(4.2, 1.5, 3.3, 8.1, 2.7, 6.4, 5.0, 9.9, 7.3, 0.6, 3.8, 2.2, 6.6, 1.1, 5.7, 4.9, 8.8, 7.7, 0.9, 9.1)
y <- c(2.1, 0.4, 1.9, 5.2, 1.3, 3.9, 3.1, 6.5, 4.4, 0.2, 2.5, 1.0, 4.1, 0.8, 3.3, 3.0, 5.6, 4.9, 0.1, 6.0)
smooth.spline(x, y, df.offset = NA)
smooth.spline(x, y, penalty = NULL)
smooth.spline(x, y, control.spar = -1)
optimize(function(x) (x - 1/3)^2, c(0, 1), tol = "a")
# good calls: the transform of 1, 2, 3 is 6, -1.5 + 0.866i, -1.5 - 0.866i
# (numpy.fft), and the minimum of (x - 1/3)^2 lies at 1/3
f <- fft(c(1, 2, 3))
abs(Re(f) - c(6, -1.5, -1.5)) < 1e-12
abs(Im(f) - c(0, sqrt(3)/2, -sqrt(3)/2)) < 1e-12
abs(optimize(function(x) (x - 1/3)^2, c(0, 1))$minimum - 1/3) < 1e-4
# approx asked for no points gives none; a NaN abscissa is missing, as NA is
approx(c(1, 2, 3), c(10, 20, 30), xout = numeric(0))
approx(c(1, 2, 3), c(10, 20, 30), xout = c(1.5, NaN, NA))$y
approx(c(1, 2, 3), c(10, 20, 30), xout = "a")
cat("the session goes on\n")
