# The missing-value questions over doubles: NA and NaN are missing, only
# the two infinities are infinite (not the largest finite value), and a
# missing value anywhere is found, also past the first blocks of eight.
x <- c(1, NA, NaN, Inf, -Inf, 1.797693e308, -0, 0)
is.na(x)
is.infinite(x)
which.na(x)
which.inf(x)
anyMissing(x)
anyMissing(x[c(1, 4:8)])
y <- c(1:16, NaN) + 0.5
anyMissing(y)
anyMissing(y[1:16])
which.inf(c(y, -Inf))
which.inf(y)
is.infinite(c(y[1:3], Inf))
