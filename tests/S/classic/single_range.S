# The functions whose routines work in single precision refuse a finite
# number beyond its range (about 3.4e38) at entry, naming the argument it
# was given as: the routine would read it as Inf.
B <- 1e300
u <- c(1, 3, 2, 5, 4)
v <- c(2, 1, 4, 3, 5)
m <- cbind(u, c(3, 1, 4, 1, 5), c(2, 7, 1, 8, 2))
stem(c(1, 2, B))
stem(u, fence = B)
l1fit(c(u, B), 1:6)
l1fit(u, c(v[-1], -B))
napsack(c(1, 2, B), 3)
napsack(u, target = -B)
rbiwt(u, v, b0 = B)
rbiwt(u, v, tol = B)
leaps(m, c(v[-1], B))
leaps(m * 1e20, v)
# (and fewer than three columns, or too few observations for them, in
# its own words rather than the routine's)
leaps(m[, 1:2], v)
leaps(m[1:4, ], v[1:4])
# Values up to the edge of the range are taken as before.
hist2d(c(1, 3e38), c(1, 2), c(0, 2, 3.4e38), c(0, 3))
sabl(c(1:23, B))
sabl(1:24, power = c(0, B))
hexbin.cells(u, c(v[-1], B))
hexbin.cells(u, v, size = B)
hexbin.cells(u, v, ybnds = c(0, B))
hist2d(c(1, B), 1:2, 0:3, 0:3)
hist2d(1:2, 1:2, 0:3, c(0, 1, B))
interp(u, v, c(u[-1], B))
interp(u, v, u, xo = 2, yo = -B)
mstree(rbind(c(0, 0), c(1, B), 2:3))
discr(cbind(u, c(B, v[-1])), c(2, 3))
ace(m, v, delrsq = B)
avas(m, v, span = B)
# Infinite values are refused as before.
stem(-Inf)
