# The normal distribution function over vectors with one mean and standard
# deviation: missing values (NA and NaN) anywhere, the infinities, a NaN
# made by Inf - Inf, and refused parameters.  Values (SciPy's norm):
# pnorm(1) = 0.8413447, upper tails at 1 and 2 0.15865525 and 0.02275013,
# pnorm(1, 0, 2) = 0.6914625, log pnorm(1) = -0.1727538.
pnorm(c(1, NA, NaN, Inf, -Inf, 0))
pnorm(c(1, NA, 2), 0, 1, F)
pnorm(c(Inf, 1), Inf, 1)
pnorm(c(1, NaN), 0, 2)
pnorm(c(1, NaN), NA, 2)
pnorm(c(1, NA), 0, -1)
pnorm(c(1, NA), 0, 1, T, T)
# a long vector with a missing value last: the others as without it
z <- (-500:500) / 100
r <- pnorm(c(z, NA), 0, 2)
c(all(r[1:1001] == pnorm(z, 0, 2)), is.na(r[1002]))
