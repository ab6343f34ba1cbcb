# The evaluation cache of model minimisation and the parameter values that
# the evaluations write into the model frame.  The frame of a model lives
# for one top-level expression, so each story runs inside a function.
#
# Two slots: a, b, c and then a again evaluate the model four times (c took
# a's slot); a, b, a twice (both kept); a point repeated once.  The packed
# Hessian of a^4 + b^2 at (1.5, 1) is 12 a^2 = 27, 0, 2.
cnt <- 0
k <- function(pts) {
  fr <- new.frame(list(a = 1., b = 1., .parameters = c("a", "b")), T)
  mdl <- quote({ cnt <<- cnt + 1; structure(a^4 + b^2, gradient = c(4*a^3, 2*b), hessian = c(12*a^2, 0, 0, 2)) })
  dims <- .C("setup_min", integer(5), list(call("~", mdl)), 0L, "", fr)[[1]]
  c0 <- cnt
  for(p in pts) h <- .C("get_hessian", 2L, c(p, 1.), h = double(3))$h
  r <- cnt - c0
  .C("min_free_cache")
  clear.frame(fr)
  list(evaluations = r, h = h)
}
k(c(1.5, 2.5, 3.5, 1.5))$evaluations
k(c(1.5, 2.5, 1.5))$evaluations
k(c(1.5, 1.5))
# The finite-difference Hessian of a^4 at 1 (12; the central second
# difference of a quartic is 12 + 2 h^2 plus rounding of order 1e-5), from
# a model without derivatives and from one with a gradient (central
# differences of the gradient; the Hessian of a^4 + b^2 at (1.5, 1) is
# diag(27, 2)); the frame is released cleanly, and again after a second
# round, and the session goes on.
fd <- function() {
  fr <- new.frame(list(a = 1., .parameters = "a"), T)
  dims <- .C("setup_min", integer(5), list(~ a^4), 0L, "", fr)[[1]]
  h <- .C("get_hessian", 1L, 1., h = 0.)$h
  .C("min_free_cache")
  clear.frame(fr)
  h
}
abs(fd() - 12) < 1e-3
abs(fd() - 12) < 1e-3
fg <- function() {
  fr <- new.frame(list(a = 1., b = 1., .parameters = c("a", "b")), T)
  dims <- .C("setup_min", integer(5), list(~ structure(a^4 + b^2, gradient = c(4*a^3, 2*b))), 0L, "", fr)[[1]]
  h <- .C("get_hessian", 2L, c(1.5, 1.), h = double(4))$h
  clear.frame(fr)
  h
}
max(abs(fg() - c(27, 0, 0, 2))) < 1e-5
x <- list(a = 1:3, b = "x")
x$c <- x$a * 2
x
# The tracer sees each completed iteration once, from iteration 0 on, with
# the objective at the parameters it is given (the value of the point, not
# of the one before), with and without derivatives.  The iteration that
# ends the run is the one left untraced: the result reports it.
f0 <- function(a) (a - 2)^4 + (a - 2)^2
f1 <- function(a) structure(f0(a), gradient = 4 * (a - 2)^3 + 2 * (a - 2))
f2 <- function(a) structure(f0(a), gradient = 4 * (a - 2)^3 + 2 * (a - 2), hessian = 12 * (a - 2)^2 + 2)
tr <- function(info, theta, grad, scale, flags, fv) {
  seen <<- rbind(seen, c(info[1], info[3], f0(theta)))
  invisible()
}
d <- list(f0 = f0, f1 = f1, f2 = f2)
traced <- function(model) {
  seen <<- NULL
  r <- ms(model, d, start = list(a = 0), trace = "tr")
  c(first = seen[1, 1], steps = all(seen[-1, 1] - seen[-nrow(seen), 1] == 1), same = all(seen[, 2] == seen[, 3]),
    start = seen[1, 2] == 20, untraced = r$iterations - seen[nrow(seen), 1])
}
traced(~ f0(a))
traced(~ f1(a))
traced(~ f2(a))
