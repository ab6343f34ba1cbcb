# Trace output of the weighted and penalised regressions.  Worked by hand:
# Gaussian, exact y = (1, 2), intercept and log sigma at 0.  loglik =
# -log(2 pi) - 5/2 = -4.337877; U = (sum z, sum z^2 - 1) = (3, 3); the
# information [2 6; 6 10] is indefinite (second pivot 10 - 36/2 = -8, rank
# returned -1), so the step comes from JJ = [5 6; 6 9] (rank 2):
# JJ^-1 U = (1, -1/3).  Per observation z = y, g = log dnorm(y), dg = y.
y <- as.double(c(1, 2, 1, 1))
one <- as.double(c(1, 1))
f <- .C("S_survreg2", 0L, 2L, 1L, y, 2L, one, one, double(2), double(2), 1L, c(1L, 1L),
	double(10), double(4), double(1), 0L, 1e-9, 1e-9, 3L, 1L)
f[[12]][1:2]
f <- .C("S_survreg4", 0L, 2L, 1L, y, 2L, one, one, double(2), double(2), 1L, c(1L, 1L),
	double(10), double(4), double(4), double(1), 0L, 1e-9, 1e-9, 3L, 1L, 0L, 0L, 0L,
	c(1L, 1L), double(2))
f <- .C("S_survreg4", 0L, 2L, 1L, y, 2L, one, one, double(2), double(2), 1L, c(1L, 1L),
	double(10), double(4), double(4), double(1), 0L, 1e-9, 1e-9, 3L, 4L, 0L, 0L, 0L,
	c(1L, 1L), double(2))
