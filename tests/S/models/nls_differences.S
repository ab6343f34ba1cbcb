# The difference gradient of a fit: its checks of the model's values, and
# the residuals and gradient do_nls returns.  x has five values, an odd
# number, so that the last one is checked apart from the pairs before it.
x <- c(1, 2, 3, 4, 5)
d <- data.frame(x = x, y = 1 + 2 * x + c(0.1, -0.1, 0, 0.1, -0.1))
# The start evaluates cleanly; only the perturbed b (above 2) of the first
# difference gives bad values: missing ones in a pair and last, one last,
# one past the values used, and too few values.
res <- function(a, b, x, y, how) {
	v <- y - (a + b * x)
	if(b > 2) {
		if(how == 1) v[c(2, 5)] <- NA
		if(how == 2) v[5] <- NA
		if(how == 3) v <- c(v, NA)
		if(how == 4) v <- v[1:4]
	}
	v
}
run <- function(how) {
	fr <- new.frame(list(x = x, y = d$y, h = how, a = 1, b = 2, .parameters = c("a", "b")), T)
	.C("setup_nonlin", integer(5), list(~ res(a, b, x, y, h)), fr)
	.C("do_nls", as.double(c(1, 2)), as.integer(c(2, 0, 5, 0)), as.double(c(0, 50, 1/1024, 1e-5, 0)),
		double(15), list(NULL))
}
run(1)
run(2)
run(3)
run(4)
# do_nls hands back the residuals and the gradient of the model (here
# 1 and x, linear in a and b) at the estimates: after a converged fit,
# and after none with no iteration allowed.  By hand the least-squares
# line is a = 1.06, b = 1.98.
fit <- function(maxiter) {
	fr <- new.frame(list(x = x, y = d$y, a = 0, b = 0, .parameters = c("a", "b")), T)
	.C("setup_nonlin", integer(5), list(~ y - (a + b * x)), fr)
	z <- .C("do_nls", as.double(c(0, 0)), as.integer(c(2, 0, 5, 0)),
		as.double(c(0, maxiter, 1/1024, 1e-5, 0)), double(15), list(NULL))
	clear.frame(fr)
	r <- z[[4]][1:5]
	g <- matrix(z[[4]][6:15], 5)
	p <- z[[1]]
	c(z[[3]][5], max(abs(r - (d$y - p[1] - p[2] * x))), max(abs(g - cbind(1, x))))
}
v <- fit(50)
v[1]
v[2:3] < 1e-6
v <- fit(0)
v[1]
v[2:3] < 1e-6
