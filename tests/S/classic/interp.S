# Scattered-data interpolation from S: linear data are reproduced, NA outside
# the data area, and the refusals with their error lines.
x <- c(0, 1, 1, 0, 0.4)
y <- c(0, 0, 1, 1, 0.3)
z <- 1 + 2 * x + 3 * y
r <- interp(x, y, z, c(-0.5, 0.25, 0.5, 0.75), c(0.25, 0.5))
r$z
r <- interp(x, y, z, c(0.25, 0.5, 2), c(0.5), ncp = 3, extrap = T)
round(r$z, 4)
interp(x, y, z, c(0.25, 0.5, 2), c(0.5), ncp = 3)$z
interp(c(0, 1, 1, 0, 1), c(0, 0, 1, 1, 1), c(1, 2, 3, 4, 9), 0.5, 0.5)
cat("after\n")
interp(x, y, z, 0.5, 0.5, ncp = 26)
cat("after\n")
interp(c(0, 1, 2), c(0, 1, 0), c(1, 2, 3), 0.5, 0.5)
cat("after\n")
interp(c(0, 1, 2, 3), c(0, 0, 0, 0), c(1, 2, 3, 4), 0.5, 0.5)
