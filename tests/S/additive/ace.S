# ACE: the error codes of bad inputs, a monotone truth recovered, the
# iteration cap, and two orthogonal solutions.
ac <- function(x, y, l, w = rep(1, length(y)), ns = 1, delrsq = 0.01) {
	x <- as.matrix(x)
	n <- nrow(x)
	p <- ncol(x)
	.Fortran("acemace", as.integer(p), as.integer(n), as.single(t(x)), as.single(y),
		as.single(w), as.integer(l), as.single(delrsq), as.integer(ns),
		tx = single(n * p * ns), ty = single(n * ns), rsq = single(ns), ierr = integer(1),
		integer(n * (p + 1)), single(n * 12), iter = integer(ns))
}
x <- seq(0, 3, length = 50)
e <- 0.01 * sin(17 * (1:50))
y <- exp(x) * (1 + e)
# a code outside -5..5, the response unused, no predictor used, zero weights
ac(x, y, c(1, 6))$ierr
ac(x, y, c(1, 0))$ierr
ac(x, y, c(0, 1))$ierr
ac(x, y, c(1, 1), w = rep(0, 50))$ierr
# a constant response: error 2
ac(x, rep(1, 50), c(1, 1))$ierr
# y = exp(x) with a little noise: rsq near 1, ty increasing in y
a <- ac(x, y, c(1, 1))
a$rsq > 0.99
o <- order(y)
all(a$ty[o][-1] >= a$ty[o][-50])
# ty is centred and of unit weighted variance
c(abs(mean(a$ty)) < 1e-5, abs(mean(a$ty^2) - 1) < 1e-4)
# a monotone response type gives a monotone ty
b <- ac(x, y, c(1, 3))
all(b$ty[o][-1] >= b$ty[o][-50]) || all(b$ty[o][-1] <= b$ty[o][-50])
# two solutions: the second response transformation is weighted-orthogonal
# to the first
w <- 1 + (1:50 %% 3)
x2 <- cbind(x, cos(1:50))
z <- ac(x2, y + 3 * cos(1:50), c(1, 1, 1), w = w, ns = 2)
z$ierr
t1 <- z$ty[1:50]
t2 <- z$ty[51:100]
abs(sum(w * t1 * t2) / sum(w)) < 1e-4
z$iter >= 1 & z$iter <= 20
# the S function
s <- ace(cbind(x), y)
s$rsq > 0.99
