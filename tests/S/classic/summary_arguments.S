# Row and column summaries given an na.rm that is not TRUE or FALSE (NA and a
# string once counted as TRUE without a word), rbiwt given no iteration (its
# weights and scale came back 0, never computed) or bad starts, napsack and
# spline given bad sizes: each refused naming its argument.
m <- matrix(c(1, NA, 3, 4), 2)
colSums(m, na.rm = NA)
colSums(m, na.rm = "a")
rowMeans(m, na.rm = c(T, F))
colVars(m, na.rm = NULL)
rowVars(m, na.rm = list(1))
colMins(m, na.rm = NA)
# with na.rm the missing value is left out: 1 and 3 + 4, by hand
colSums(m, na.rm = T)
x <- c(1, 2, 3, 4, 5)
y <- c(1.1, 2.3, 2.9, 4.2, 5.1)
rbiwt(x, y, maxit = 0)
rbiwt(x, y, maxit = -1)
rbiwt(x, y, a0 = NA)
rbiwt(x, y, ct = 0)
rbiwt(x, y, tol = NULL)
napsack(c(1, 2, 4), target = NULL)
napsack(NULL, 3)
napsack(c(1, NA, 4), 3)
napsack(c(1, 2, 4), 3, best = Inf)
spline(c(1, 3), c(2, 6), n = NA)
spline(c(1, 3), c(2, 6), n = -1)
# a good call: the spline through two points is their line, at 1, 2 and 3
spline(c(1, 3), c(2, 6), n = 3)$y
cat("the session goes on\n")
