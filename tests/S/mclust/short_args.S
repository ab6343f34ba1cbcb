# The model-based clustering routines reached by .Fortran, called with the
# library's own argument lists but counts larger than the vectors, and
# vectors of 0 and 1 values, and merge trees that name clusters outside the
# data: each is refused with an error naming the routine and the argument
# before anything is read or written past a vector (before, these read and
# wrote past their vectors).  Right-size calls give known values: merging
# 1 with 2 and then with 3 is the tree (-1, -2), (-3, 1) with leaf order
# 3 1 2, and its cut into two clusters is 1 1 3.
mc <- function(x, n, p, lwork = 100, pw = p, nw = n)
	.Fortran("mclust", x = as.single(x), as.integer(n), as.integer(n), as.integer(p),
		as.integer(rep(6, length = pw)), scale = as.single(rep(0, length = pw)),
		shape = as.single(rep(1, length = pw)), 1:1, noise = 0:0, single(lwork),
		as.integer(lwork), info = integer(1), size = integer(nw - 1),
		pairs = integer(2 * (nw - 1)), crit = single(nw - 1), as.single(0),
		as.single(1e-30), as.single(1e30), as.integer(1), NAOK = T)$pairs
mc(c(0, 1, 5), 3, 1)
mc(c(0, 1, 5), 40000, 1, nw = 3)
mc(c(0, 1, 5), 3, 1, nw = 2)
mc(c(0, 1, 5), 3, 2)
mc(c(0, 1, 5), 3, 1, lwork = 1)
mc(c(0, 1, 5), NA, 1, nw = 3)
.Fortran("mclust", as.single(c(0, 1, 5)), 3:3, 3:3, 1:1, 6:6, as.single(0), as.single(1), 1:1,
	0:0, single(10), 10000:10000, info = integer(1), integer(2), integer(4), single(2),
	as.single(0), as.single(1e-30), as.single(1e30), 1:1)$info
mr <- function(x, n, cls, lwork = 100, nw = n)
	.Fortran("mreloc", x = as.single(x), as.integer(n), as.integer(n), 1:1, 6:6,
		scale = as.single(0), shape = as.single(1), 1:1, 0:0, cls = as.integer(cls), 100:100,
		single(lwork), as.integer(lwork), info = integer(1), as.single(0), as.single(1e-30),
		as.single(1e30), 1:1)$cls
mr(c(0, 1, 10, 11), 4, c(1, 2, 2, 2))
mr(c(0, 1, 10, 11), 40000, c(1, 2, 2, 2))
mr(c(0, 1, 10, 11), 4, 1)
mr(c(0, 1, 10, 11), 4, c(1, 2, 2, 2), lwork = 1)
tr <- function(n, tree, ow = 3)
	.Fortran("mtree", as.integer(n), tree = as.integer(tree), order = integer(ow), integer(ow))
tr(3, c(1, 2, 1, 3))
tr(40000, c(1, 2, 1, 3))
tr(3, c(1, 2))
tr(3, c(1, 2, 1, 3), ow = 1)
tr(3, c(1, 2, 1, 40000))
tr(3, c(1, 2, 0, 3))
tr(3, c(1, 2, 2, 1))
tr(-3, c(1, 2, 1, 3))
ca <- function(n, g, tree, cw = 3)
	.Fortran("mclass", as.integer(n), as.integer(g), as.integer(n), as.integer(tree),
		integer(cw - 1), cls = integer(cw))$cls
ca(3, 2, c(-1, -2, -3, 1))
ca(40000, 2, c(-1, -2, -3, 1))
ca(3, 2, c(-1, -2), cw = 3)
ca(3, 2, c(-1, -2, -3, 1), cw = 2)
ca(3, -5, c(-1, -2, -3, 1))
ca(3, 1, c(-1, -40000, -3, 1))
ca(3, 1, c(-1, -2, -3, 5))
ca(3, 1, c(-1, -1, -3, 1))
