# L1 regression: the optimum found by an independent linear-programming solver,
# the median as the fit of a constant, an exact fit when M = N.
X <- matrix(as.single(c(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 1, 4, 1, 5, 9, 2, 6, 5, 3)), 10)
y <- as.single(c(2.1, 3.9, 6.2, 8.1, 9.7, 12.5, 14.1, 15.8, 18.4, 20.3))
z <- .Fortran("l1fit", X, 10:10, 10:10, 2:2, y, coef = single(3), resid = single(10), 1:1,
	sad = single(1), rank = integer(1), code = integer(1))
abs(z$sad - 1.4592592592592601) < 1e-5
max(abs(z$coef - c(-0.06666667, 2.02222222, 0.04814815))) < 1e-5
max(abs(z$resid - (y - cbind(1, X) %*% z$coef))) < 1e-5
z[c("rank", "code")]
z <- .Fortran("l1fit", as.single(rep(1, 5)), 5:5, 5:5, 1:1, as.single(c(3, -1, 7, 2, 10)),
	coef = single(1), resid = single(5), 0:0, sad = single(1), rank = integer(1), code = integer(1))
z[c("coef", "resid", "sad")]
z <- .Fortran("l1fit", as.single(c(1, 2)), 2:2, 2:2, 1:1, as.single(c(3, 5)), coef = single(2),
	resid = single(2), 1:1, sad = single(1), rank = integer(1), code = integer(1))
z[c("coef", "resid", "sad", "rank")]
# a duplicated predictor: rank 2 and one of the pair at 0
z <- .Fortran("l1fit", as.single(c(1:6, 1:6)), 6:6, 6:6, 2:2, as.single(c(1, 3, 2, 5, 4, 6)),
	coef = single(3), resid = single(6), 1:1, sad = single(1), rank = integer(1), code = integer(1))
z$rank
sum(z$coef[2:3] == 0)
