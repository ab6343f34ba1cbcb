# Huge, infinite and overflowing values: errors of smooth.spline.
x <- (1:30) / 3
y <- sin(x)
by <- y
by[5] <- 1e308
smooth.spline(x, by)
smooth.spline(x, by, cv = T)
smooth.spline(c(-1e308, x, 1e308), c(0, y, 0))
smooth.spline(x, y, w = c(Inf, rep(1, 29)))
smooth.spline(x, y, spar = 1e308)
