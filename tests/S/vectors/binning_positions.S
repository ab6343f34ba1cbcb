# Positions among sorted breaks: 0 below, k on break k, interpolated
# between breaks, one past the last above; NA stays NA.
binning(c(0.5, 1, 1.5, 3, 3.5, NA), c(1, 2, 3))
binning(c(2.25, 5, 9, 10), c(0, 2, 4, 10))
binning(1:4, 2)
binning(c(1, 2), c(1, 1, 2))
binning(numeric(0), c(1, 2))
binning(c(-Inf, Inf), c(1, 2))
binning(1, c(2, 1))
binning(1, c(1, NA))
binning(1, numeric(0))
b <- c(-Inf, 1)
binning(0, b)
y <- binning(c(NaN, -1), c(0, 1))
is.na(y)
y[2]
