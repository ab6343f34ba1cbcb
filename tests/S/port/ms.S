# Model minimisation: the sum of squared residuals of an exponential decay
# as a model with its gradient (and Hessian); the minimum agrees with
# SciPy's least_squares (black box): a = 5.07705768, b = 0.50388855,
# sum 0.00961434.
t <- 0:5
y <- c(5.1, 3, 1.9, 1.1, 0.72, 0.4)
quiet <- function(a, b) (y - a * exp(-b * t))^2
withg <- function(a, b) {
	e <- exp(-b * t)
	r <- y - a * e
	v <- r^2
	attr(v, "gradient") <- cbind(-2 * r * e, 2 * r * a * t * e)
	v
}
withh <- function(a, b) {
	e <- exp(-b * t)
	r <- y - a * e
	v <- r^2
	ga <- -e
	gb <- a * t * e
	attr(v, "gradient") <- cbind(2 * r * ga, 2 * r * gb)
	h <- array(0, c(6, 2, 2))
	h[, 1, 1] <- 2 * ga^2
	h[, 1, 2] <- h[, 2, 1] <- 2 * ga * gb + 2 * r * t * e
	h[, 2, 2] <- 2 * gb^2 - 2 * r * a * t^2 * e
	attr(v, "hessian") <- h
	v
}
d <- list(y = y, t = t, quiet = quiet, withg = withg, withh = withh)
m0 <- ms(~ quiet(a, b), d, start = list(a = 1, b = 0.1))
round(m0$parameters, 5)
round(m0$value, 7)
m1 <- ms(~ withg(a, b), d, start = list(a = 1, b = 0.1))
round(m1$parameters, 5)
round(m1$gradient, 5)
# A counting model: every gradient request comes at the point just
# evaluated and is answered from the cache, and the start point is the one
# the set-up evaluated, so the model runs once per function evaluation.
count <- 0
counted <- function(a, b) {
	count <<- count + 1
	withg(a, b)
}
d$counted <- counted
m <- ms(~ counted(a, b), d, start = list(a = 1, b = 0.1))
count == m$f.evaluations
# do_minh leaves the upper triangle of h as passed (-1 here).
# (The frame of a model lives for one top-level expression, so each
# sequence of direct calls runs inside a function.)
direct <- function() {
	fr <- new.frame(list(y = y, t = t, withh = withh, a = 5, b = 0.5, .parameters = c("a", "b")), T)
	dims <- .C("setup_min", integer(5), list(~ withh(a, b)), as.integer(0), "none", fr)[[1]]
	print(dims[1:3])
	z <- .C("do_minh", as.double(c(5, 0.5)), as.integer(2), as.double(c(1, 1)), double(1), double(2),
		as.double(c(0, 0, -1, 0)), double(6), double(12), double(24), integer(60), double(78 + 2 * 14))
	print(round(z[[1]], 5))
	print(z[[6]][3])
	# get_hessian: 3 packed values at derivative level 2.
	h <- .C("get_hessian", as.integer(2), as.double(c(5, 0.5)), as.double(rep(-1, 4)))[[3]]
	print(h[4])
	clear.frame(fr)
	invisible()
}
direct()
# At level 0 the difference Hessian is a full 2 by 2 matrix, and points a,
# b, c and then a again evaluate a again (two cache slots): with n = 1
# each call evaluates x, x + h and x - h.
one <- function(a) {
	cat("eval", a == 2, "\n")
	(a - 1)^4
}
direct0 <- function() {
	fr <- new.frame(list(one = one, a = 0, .parameters = "a"), T)
	dims <- .C("setup_min", integer(5), list(~ one(a)), as.integer(0), "none", fr)[[1]]
	h1 <- .C("get_hessian", as.integer(1), as.double(2), double(1))[[3]]
	h2 <- .C("get_hessian", as.integer(1), as.double(2), double(1))[[3]]
	print(round(h1, 3))
	fr <- new.frame(list(quiet = quiet, y = y, t = t, a = 1, b = 0.1, .parameters = c("a", "b")), T)
	dims <- .C("setup_min", integer(5), list(~ quiet(a, b)), as.integer(0), "none", fr)[[1]]
	print(sum(.C("get_hessian", as.integer(2), as.double(c(5, 0.5)), as.double(rep(-1, 4)))[[3]] == -1))
}
direct0()
# The tracer: never called at level 0, called with six arguments otherwise,
# once for each completed iteration (the start, iteration 0, included):
# with two evaluations allowed, the second (the first trial step) hits the
# limit before iteration 1 is complete, so only iteration 0 is traced.
tr <- function(info, x, g, d, iv, v) {
	cat("trace:", length(info), length(x), length(g), length(d), length(iv), mode(iv), length(v), "\n")
	invisible()
}
m <- ms(~ quiet(a, b), d, start = list(a = 1, b = 0.1), trace = 0)
m <- ms(~ withg(a, b), d, start = list(a = 5, b = 0.5), trace = "tr", control = list(eval.max = 2))
# A tracer that does not exist, and a model that starts another
# minimisation while one runs, are errors; the minimisation that failed
# leaves nothing behind, and the next one runs normally.
m <- ms(~ quiet(a, b), d, start = list(a = 1, b = 0.1), trace = "no.such.tracer")
nested <- function(a, b) {
	if(a == 1) return(quiet(a, b))
	fr2 <- new.frame(list(a = 1, .parameters = "a", one = one), T)
	.C("setup_min", integer(5), list(~ one(a)), as.integer(0), "none", fr2)
	quiet(a, b)
}
d$nested <- nested
d$one <- one
m <- ms(~ nested(a, b), d, start = list(a = 1, b = 0.1))
round(ms(~ withg(a, b), d, start = list(a = 1, b = 0.1))$parameters, 5)
