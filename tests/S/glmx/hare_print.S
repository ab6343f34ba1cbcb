Z <- dyn.load("../../glmx/libGLMX.so")
# The initial and summary tables and the criteria block of an
# intercept-only fit: beta0 = log(d/T) = log(4/8.8), logLik = d beta0 - d,
# adjusted degrees of freedom 4 + sum of 1 - exp(-T t) over the censored
# times, aicHare = -2 logLik, bicHare = aicHare + log(df) (worked in Python).
y0 <- structure(c(0.5, 1.2, 2.0, 0.3, 3.1, 1.7, 1, 1, 0, 1, 0, 1), .Dim = c(6, 2))
r <- .Call("hareFit", NULL, list(list(), y0, NULL, NULL, c(1L, 0L, 0L, 1L, 0L, 0L, 0L, 0L),
      NULL, NULL, NULL, 10L, NULL, 0, NULL, 0, 0, NULL, 0, 1, 0, NULL))
