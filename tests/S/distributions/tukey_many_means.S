# Quantiles of the studentised range of huge numbers of means.  The largest
# of r normals lies near sqrt(2 log r) where Phi is 1 to within 1e-16 or
# far less, so a power r - 1 of Phi taken through log(Phi) lost all of it:
# 2^31 - 1 means with 10 degrees of freedom took minutes, 2^53 and 1e300
# ran without end, and with infinitely many degrees 2^53 means was off in
# the fourth digit (16.952), 1e20 in the third (18.963) and 1e300 in the
# first (47.46).  The quantiles against
# mpmath's in 40 digits (the rows of tests/engine/stats/distributions/
# qtukey_table.txt): 12.926975892571, 16.943591730814, 18.993022440107,
# 74.214472332999; with 10 degrees of freedom, for 2^31 - 1 and 2^53
# means, 19.808752215 and 26.383640804, whose upper tails mpmath's double
# integral over the chi density puts at 0.05 to ten digits
# (make_qtukey_table.py --finite).  With 10
# degrees of freedom each lies above the quantile of infinitely many.
sh <- function(cmd) system(cmd, intern = T)
now <- function() as.numeric(sh("date +%s.%N"))
t0 <- now()
q <- qtukey(0.95, c(2^31 - 1, 2^53, 1e20, 1e300), Inf)
q10 <- qtukey(0.95, c(2^31 - 1, 2^53, 1e300), 10)
now() - t0 < 10
print(q, digits = 10)
print(q10[1:2], digits = 10)
all(q10 > q[c(1, 2, 4)])
