# The linear-predictor guard of S_agfit5_b: an offset of 25 gives a
# predictor above 20 at the starting coefficients themselves, so halving
# towards them cannot help; the fit ends at once at those coefficients with
# flag 1000 instead of halving for ever.
yy <- as.double(c(0, 0, 0, 0, 1, 2, 3, 4, 1, 1, 0, 1))
X <- c(0.5, -1, 0.25, 2)
off <- as.double(c(25, 0, 0, 0))
a <- .C("S_agfit5_a", 4L, 1L, yy, X, off, rep(1., 4), 4L, as.integer(c(3:0, 3:0)), double(1),
	0., double(1), double(1), 0L, 0L, 0L, 0L, 0L)
b <- .C("S_agfit5_b", 10L, 4L, 1L, 4L, 0.5, double(1), double(1), double(1), 0., 0L, 1e-9,
	1e-9, 0L, 0L, double(1), double(1))
c(b[[5]], b[[10]], b[[1]])
invisible(.C("S_agfit5_c", 4L, 1L, 4L, 0L, double(4)))
