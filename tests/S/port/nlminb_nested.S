# A bounded nlminb run from inside the objective of another: each run
# keeps its own state, so the inner runs all give the result of the same
# run made alone, and the outer run the result it gives with a plain
# objective.  With x1 <= 0.8 the minimum of Rosenbrock's function is
# (0.8, 0.64), f = 0.04: on that face x2 = x1^2 cancels the first term and
# the gradient in x1, -0.4, points outward.  The inner run (two pairs in
# [-1.5, 1.5]) ends at x = 1.
f2 <- function(x) 100 * (x[2] - x[1]^2)^2 + (1 - x[1])^2
g2 <- function(x) c(-400 * x[1] * (x[2] - x[1]^2) - 2 * (1 - x[1]), 200 * (x[2] - x[1]^2))
f4 <- function(x) f2(x[1:2]) + f2(x[3:4])
g4 <- function(x) c(g2(x[1:2]), g2(x[3:4]))
inner <- function() nlminb(c(-1.2, 1, -1.2, 1), f4, g4, lower = -1.5, upper = 1.5)
alone <- inner()
round(alone$parameters, 6)
fo <- function(x) {
  if (!identical(inner(), alone)) stop("the inner run differs from the run made alone")
  f2(x)
}
ref <- nlminb(c(-1.2, 1), f2, g2, lower = -2, upper = c(0.8, 3))
out <- nlminb(c(-1.2, 1), fo, g2, lower = -2, upper = c(0.8, 3))
round(ref$parameters, 6)
round(ref$objective, 6)
identical(out$parameters, ref$parameters)
identical(out$objective, ref$objective)
identical(c(out$iterations, out$f.evaluations, out$g.evaluations), c(ref$iterations, ref$f.evaluations, ref$g.evaluations))
