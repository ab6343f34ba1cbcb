# nls at its edges, as users type it.  Values from SciPy's curve_fit
# (nls_edges_oracle.py beside this file).
x <- c(0, 1, 2, 3, 4, 5, 6, 7)
y <- c(2.1, 1.49, 1.1, 0.82, 0.6, 0.45, 0.32, 0.25)
d <- data.frame(x = x, y = y)
# A parameter of two values: each value gets its own name.
f <- nls(y ~ b[1] * exp(-b[2] * x), d, start = list(b = c(2, 0.3)))
round(f$parameters, 5)
round(sum(f$residuals^2), 7)
# A one-sided formula gives the residuals themselves.
g <- nls(~ y - a * exp(-b * x), d, start = list(a = 2, b = 0.3))
round(g$parameters, 5)
round(sum(g$residuals^2), 7)
nls(~ y - exp(-b * x), d, start = list(b = 0.3), algorithm = "plinear")
# A start without parameters, a named vector as start, a parameter that
# shares its name with a variable of the data (the parameter is fitted).
nls(y ~ x, d, start = list())
round(nls(y ~ a * exp(-b * x), d, start = c(a = 2, b = 0.3))$parameters, 5)
round(nls(y ~ a * exp(-b * x), data.frame(d, a = 100), start = list(a = 2, b = 0.3))$parameters, 5)
# Missing values in the data, a start where the model is undefined.
d$y[3] <- NA
nls(y ~ a * exp(-b * x), d, start = list(a = 2, b = 0.3))
d$y[3] <- 1.1
nls(y ~ a * exp(-b * x) + sqrt(b), d, start = list(a = 2, b = -1))
# 10^5 observations.
xx <- seq(0, 10, length = 100000)
yy <- 3 * exp(-0.4 * xx) + 0.01 * sin(1:100000)
h <- nls(yy ~ a * exp(-b * xx), start = list(a = 1, b = 0.1))
round(h$parameters, 6)
h$convergence
# The tracer prints the objective and the parameters after each increment.
trace.nls(1, 1, 1, 0.5, 2.5, c(1, 2), c(0.1, 0.2))
trace.nls(0, 1, 0.5, 0.5, 3, c(1, 2), c(0.1, 0.2))
