# The unconstrained minimiser on S functions: optima of standard test
# functions (the minimisers scipy.optimize.minimize(method="BFGS") reaches:
# Rosenbrock (1, 1), Beale (3, 0.5), a shifted quadratic), status codes and
# messages of the report.
run <- function(f, x, iv = NULL, v = NULL, d = rep(1., length(x)), N = length(x)) {
  df <- .C("dfaltu_", iv = integer(60), v = double(max(N, 1) * (max(N, 1) + 19) / 2 + 67))
  if (!is.null(iv)) df$iv[iv[[1]]] <- iv[[2]]
  if (!is.null(v)) df$v[v[[1]]] <- v[[2]]
  .C("sumsno_c", list(f), as.integer(N), d = d, x = x, iv = df$iv, v = df$v)
}
quiet <- list(21, 0:0)
# sum of (x - 1)^2 from 0: a convergence code 3 to 6 and x = 1, without any output
r <- run(function(x) list(sum((x - 1)^2), 0:0), double(3), iv = quiet)
r$iv[1] >= 3 && r$iv[1] <= 6
all(abs(r$x - 1) < 1e-6)
fr <- function(x) list(100 * (x[2] - x[1]^2)^2 + (1 - x[1])^2, 0:0)
r <- run(fr, c(-1.2, 1), iv = quiet)
c(r$iv[1] >= 3 && r$iv[1] <= 6, all(abs(r$x - 1) < 1e-4))
beale <- function(x) list((1.5 - x[1] + x[1] * x[2])^2 + (2.25 - x[1] + x[1] * x[2]^2)^2 +
  (2.625 - x[1] + x[1] * x[2]^3)^2, 0:0)
r <- run(beale, c(1., 1.), iv = quiet)
c(r$iv[1] >= 3 && r$iv[1] <= 6, all(abs(r$x - c(3, 0.5)) < 1e-4))
q <- function(x) list(sum((1:4) * (x - c(2, -1, 0.5, 3))^2) + (x[1] - x[2])^2, 0:0)
r <- run(q, double(4), iv = quiet)
# its minimiser, worked by hand: 2x1 - x2 = 2 and 6x2 - 2x1 = -4
c(r$iv[1] >= 3 && r$iv[1] <= 6, all(abs(r$x - c(0.8, -0.4, 0.5, 3)) < 1e-5))
# a flagged start point: code 13 and the message, after the start values
r <- run(function(x) list(1, 1:1), c(0., 0.), iv = list(c(19, 22, 23), c(0:0, 0:0, 0:0)))
r$iv[1]
# one iteration allowed: code 10
r <- run(fr, c(-1.2, 1), iv = list(c(18, 19, 22, 23, 24), c(1:1, 0:0, 0:0, 0:0, 0:0)))
r$iv[1]
# V(32) out of its range: code 32 and nothing else happens
r <- run(fr, c(-1.2, 1), v = list(32, 0.5))
c(r$iv[1], r$x)
# no variables
run(fr, 0., N = 0, iv = quiet)$iv[1]
