# Single-precision routines called from S: results and their error lines.
.Fortran("qantle", as.single(1:10), 10:10, q = single(4), as.single(c(0.3, 0, 1, 0.5)), 4:4)$q
.Fortran("qantle", as.single(1:3), -1:-1, q = single(1), as.single(0.5), 1:1)
cat("after\n")
.Fortran("cormts", as.single(1:5), 5:5, 1:1, as.single(c(2, 1, 4, 3, 5)), 1:1, as.single(0.5), r = single(1))
cat("after\n")
.Fortran("cormts", as.single(1:5), 5:5, 1:1, as.single(c(2, 1, 4, 3, 5)), 1:1, as.single(0), r = single(1))$r
z <- .Fortran("spline", as.single(c(0, 1, 3, 4)), as.single(c(1, 3, 7, 9)), 4:4, single(4), single(4),
	as.single(0), F, as.single(0), as.single(4), 8:8, x = single(3), y = single(3), n = 3:3)
z$n
z$x
z$y
w <- .Fortran("spline", as.single(c(0, 1, 2)), as.single(c(0, 1, 0)), 3:3, single(3), single(3),
	as.single(0), F, as.single(0), as.single(2), 4:4, x = single(20), y = single(20), n = 20:20)
w$n
w$x
w$y
.Fortran("ddistca", as.double(c(0, 1, 0, 2, NA, 5, 0, 2)), 2:2, 4:4, r = double(1), 1:1, NAOK = T)$r
dist(matrix(c(0, 3, 1, 0, 4, 1), 3))
dist(matrix(c(1, 0, 0, 1, 1, 1, 0, 0, 0), 3), "binary")
.Fortran("xmedu", as.single(c(4, 1, 3, 2)), 0:0)
cat("after\n")
.Fortran("trvar", as.single(1:4), 4:4, as.single(0.5))
