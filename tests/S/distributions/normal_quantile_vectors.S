# Normal quantiles of whole vectors with a location and scale: every way
# through (scalar location and scale, recycled ones, missing values, end
# points and illegal probabilities) gives each element the same value as
# the scalar quantile placed by hand.  Values: 1 + 2 * qnorm(0.3) is
# -0.04880103 and 1 + 2 * qnorm(0.975) is 4.919928 (SciPy's norm.ppf).
qnorm(c(0.3, 0.975), 1, 2)
qnorm(c(0.3, 0, 1, NA, 0.975), 1, 2)
qnorm(c(0.3, 1.5, 0.975), 1, 2)
p <- (1:4999) / 5000
q <- qnorm(p)
all(qnorm(p, 1, 2) == 1 + 2 * q)
all(qnorm(p, c(1, 1), 2) == 1 + 2 * q)
# a long vector with one element the screen settles: the others computed
r <- qnorm(c(p, 0), 1, 2)
c(all(r[1:4999] == 1 + 2 * q), r[5000])
r <- qnorm(c(p, NA), 1, 2)
c(all(r[1:4999] == 1 + 2 * q), is.na(r[5000]))
r <- qnorm(c(p, 1), 1, 2)
c(all(r[1:4999] == 1 + 2 * q), r[5000])
# parameters the checks refuse with every probability inside (0, 1), and
# with an illegal probability too (its warning first)
qnorm(c(0.3, 0.975), NA, 2)
qnorm(c(0.3, 0.975), 1, -2)
qnorm(c(0.3, 1.5), 1, -2)
# a long vector with one illegal probability, and with 0.5 and the far
# tail (1 + 2 qnorm(1e-300) = -73.09419, 1 + 2 qnorm(2^-70) = -18.04458)
r <- qnorm(c(p, 1.5), 1, 2)
c(all(r[1:4999] == 1 + 2 * q), r[5000])
r <- qnorm(c(p, 0.5, 1e-300, 2^-70), 1, 2)
c(all(r[1:4999] == 1 + 2 * q), r[5000:5002])
