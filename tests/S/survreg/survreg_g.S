# Censored likelihood terms through .C.  Each distribution and status is
# checked against central differences of g in eta and in log sigma: the
# three first derivatives and the three second ones.
g6 <- function(eta, ls, d) {
	y <- c(0.3, -0.4, 0.9, -0.2, 0, 0, 0, 0.7, 0, 1, 2, 3)
	r <- .C("S_survreg_g", 4L, y, 3L, as.double(eta), as.double(ls), double(24), 6L, as.integer(d))[[6]]
	matrix(r, 4, 6)
}
eta <- c(0.1, 0.2, -0.3, 0.25)
h <- 1e-5
ok <- logical(0)
for(d in 1:4) {
	m <- g6(eta, -0.2, d)
	pe <- g6(eta + h, -0.2, d); me <- g6(eta - h, -0.2, d)
	ps <- g6(eta, -0.2 + h, d); ms <- g6(eta, -0.2 - h, d)
	fd <- cbind((pe[, 1] - me[, 1])/(2*h), (pe[, 2] - me[, 2])/(2*h),
		(ps[, 1] - ms[, 1])/(2*h), (ps[, 4] - ms[, 4])/(2*h), (ps[, 2] - ms[, 2])/(2*h))
	ok <- c(ok, all(abs(m[, 2:6] - fd) < 1e-6 * (1 + abs(fd))))
}
ok
# Logistic at z = 0: exact g = log f = log(1/4), dg = 0, ddg = f''/f = -1/2;
# right and left censored g = log(1/2).
r <- .C("S_survreg_g", 3L, as.double(c(0, 0, 0, 1, 0, 2)), 2L, double(3), 0., double(9), 3L, 2L)[[6]]
all(abs(r - c(log(0.25), log(0.5), log(0.5), 0, 0.5, -0.5, -0.5, -0.25, -0.25)) < 1e-15)
# Gaussian right-censored at z = 10: log(1 - F) from erfc, not log 0.
r <- .C("S_survreg_g", 1L, c(10, 0.), 2L, 0., 0., double(3), 3L, 3L)[[6]]
abs(r[1] - -53.23128515051248) < 1e-12
# An invalid status or distribution code is refused before anything is written.
.C("S_survreg_g", 2L, as.double(c(1, 1, 0, 4)), 2L, double(2), 0., double(6), 3L, 3L)
.C("S_survreg_g", 1L, c(1, 0.), 2L, 0., 0., double(3), 3L, 5L)
