# How often a Gauss-Newton fit evaluates the model.  The model counts its
# own evaluations.  Setting up the model frame evaluates it once.  For a
# model linear in its two parameters the fit takes the start (1), the first
# increment's difference gradient (2), the trial point (1) and the second
# increment's gradient (2), and converges there; the residuals and gradient
# at the solution are then already known, so the wrap-up evaluates nothing
# more: 1 + 6 = 7 in all.  With no iteration allowed the start (1) and the
# gradient for the results (2) make 1 + 3 = 4.
ev <- 0
lin <- function(a, b, x) { assign("ev", ev + 1, where = 1); a + b * x }
d <- data.frame(x = 1:5, y = 1 + 2 * (1:5) + c(0.1, -0.1, 0, 0.1, -0.1))
z <- nls(y ~ lin(a, b, x), d, start = list(a = 0, b = 0))
ev
# least squares by hand: a = 1.06, b = 1.98
max(abs(z$parameters - c(1.06, 1.98))) < 1e-6
z$convergence
ev <- 0
z <- nls(y ~ lin(a, b, x), d, start = list(a = 0, b = 0), control = list(maxiter = 0))
ev
z$convergence
round(z$residuals, 10)
