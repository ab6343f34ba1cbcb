# A first step that runs onto the bounds and is refused: the shorter steps
# of the same iteration may move every variable again.  On the face
# x2 = 1.5 the local minimum of Rosenbrock's function that these starts
# reach is the root -1.2210262 of 400 x^3 - 598 x - 2 (SciPy's L-BFGS-B,
# black box, ends there too), with f = 4.9412293.  The run used to stop at
# its start point (objective 5.2) reporting convergence.
fr <- function(x) 100 * (x[2] - x[1]^2)^2 + (1 - x[1])^2
gr <- function(x) c(-400 * x[1] * (x[2] - x[1]^2) - 2 * (1 - x[1]), 200 * (x[2] - x[1]^2))
hs <- function(x) matrix(c(1200 * x[1]^2 - 400 * x[2] + 2, -400 * x[1], -400 * x[1], 200), 2, 2)
r <- nlminb(c(-1.2, 1), fr, gr, lower = c(-2, 1.5))
round(r$parameters, 6)
round(r$objective, 6)
r$iterations > 1
round(nlminb(c(-1.2, 1), fr, lower = c(-2, 1.5))$parameters, 6)
round(nlminb(c(-1.2, 1), fr, gr, hs, lower = c(-2, 1.5))$parameters, 6)
r <- nlminb(c(-1.2, 1.6), fr, gr, lower = c(-2, 1.5), upper = c(2, 3))
round(r$parameters, 6)
round(r$objective, 6)
