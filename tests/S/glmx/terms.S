z <- dyn.load("../../glmx/libGLMX.so")
# A linear term (x1), a cubic spline (x2), a categorical term (x3, levels 1
# to 3 all in the baseline) and the tensor product of terms 1 and 3, all
# starting out of the model; forward selection in the regression family.
n <- 80
i <- 1:n
x1 <- ((i * 17) %% 23) / 23
x2 <- ((i * 29) %% 31) / 31 * 4
x3 <- as.double((i * 7) %% 3 + 1)
y <- as.double(1 + 2 * x1 + sin(2 * x2) + c(0, 1, -1)[x3] + 1.5 * x1 * (x3 == 2) +
               ((i * 37) %% 11 - 5) / 40)
fit <- function(kind, desc, knots, maxDim = 10L)
  .C("glmxFitModel", as.integer(n), 1L, as.double(y), ncoef = 0L, maxDim, 3L,
     as.double(cbind(x1, x2, x3, 0)), as.double(rep(1, n)), as.double(rep(0, n)), 19L, 0L,
     coef = double(maxDim + 1), loglik = double(1), grad = double(maxDim + 1),
     info = double((maxDim + 1)^2), status = 0L, size = integer(4), 4L, kind, 20L,
     desc = as.integer(c(desc, rep(0, 20 - length(desc)))), 43L,
     knots = as.double(c(knots, rep(0, 43 - length(knots)))), as.double(2), rep(0L, 4),
     double(1), 1L, c(1.5, 1), as.double(0), rep(0L, 8),
     trace = double(2 * (maxDim + 1) * 15), cases = double(6 * n), 0L, nprime = double(1),
     obs = integer(n), NAOK = T)
r <- fit(c(0L, 4L, -1L, -2L), c(0, 0, 3, 1, 3), c(1, 2, 3))
# Written out: x1; the spline's knot count; the groups {2}, {1} and the
# baseline {3}; the product's parents 1 and 3 with one term, x1 times the
# indicator of level 2.
r$size
r$desc[1:10]
r$knots[6:10]
# The knots are covariate values (the smallest and largest among them)...
kn <- r$knots[1:5]
c(all(abs(kn - c(0, 8, 80, 108, 120) / 31) < 1e-12), kn[1] == min(x2), kn[5] == max(x2))
# ...and the fit is NumPy's least squares on x1, the natural cubic splines
# on those knots (SciPy), the indicators of levels 2 and 1 and x1 times
# the indicator of level 2: the x1, group and product coefficients and
# sigma do not depend on how the spline space is spanned.
max(abs(r$coef[c(2, 7, 8, 9, 10)] - c(2.039672480023052, 2.0107269267313517,
    0.9820769148439135, 1.4847469790638854, 0.09239193951502964))) < 1e-8
# A product must join two earlier terms.
fit(c(0L, 4L, -1L, -2L), c(0, 0, 3, 1, 7), c(1, 2, 3))$ncoef
