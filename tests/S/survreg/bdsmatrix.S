# Block-diagonal sparse matrices and the generalised Cholesky entry points
# reached through .C.  Index tables worked by hand from the packed order;
# the 3 x 3 matrix A = [4 1 1; 1 3 .5; 1 .5 5] (one block of 2 and a border
# of 1) has D = 4, 11/4, 52/11, L = 1/4, 1/4, 1/11, and 208 A^-1 =
# [59 -18 -10; -18 76 -4; -10 -4 44] (numpy.linalg.inv), A^-1 (1,2,3) =
# (-7, 122, 114)/208.
.C("S_bdsmatrix_index2", 1L, 3L, integer(6), integer(6))[3:4]
.C("S_bdsmatrix_index3", 2L, c(3L, 2L), integer(9))[[3]]
# Rows 0, 2, 3 of blocks 3 and 2: new sizes 2 and 1; indexa keeps -1 where
# a row of the second block meets one of the first.
r <- .C("S_bdsmatrix_index1", 2L, c(3L, 2L), rep(1L, 3), 3L, c(0L, 2L, 3L),
	rep(-1L, 9), integer(3), integer(4))
r[[2]]
matrix(r[[6]], 3)
r[[7]]
r[[8]]
# A y with off-block value 0.5: blocks [2 1; 1 3] and [4], y = (1, 2, 3):
# (5.5, 8.5, 13.5); bmat comes back reduced by 0.5.
r <- .C("S_bdsmatrix_prod", 2L, c(2L, 1L), c(3L, 1L), as.double(c(2, 1, 3, 4)), double(0), 0.5,
	double(3), integer(2), as.double(1:3))
r[[9]]
r[[4]]
.C("S_bdsmatrix_prod", 2L, c(2L, 1L), c(3L, 1L), as.double(c(2, 1, 3, 4)), double(0), 0.0,
	double(3), integer(2), as.double(1:3))[[4]]
# Dense: diag(4, -9, 1e-12) with toler 1e-9 has rank 2 and keeps -9.
r <- .C("S_gchol", 3L, c(4, 0, 0, 0, -9, 0, 0, 0, 1e-12), 1e-9)
r[[3]]
r[[2]][c(1, 5, 9)]
A <- matrix(c(4, 1, 1, 1, 3, .5, 1, .5, 5), 3)
Ainv <- matrix(c(59, -18, -10, -18, 76, -4, -10, -4, 44), 3)/208
near <- function(a, b) all(abs(a - b) < 1e-13)
g <- .C("S_gchol", 3L, A, 1e-9)
g[[3]]
near(g[[2]], c(4, 0, 0, .25, 2.75, 0, .25, 1/11, 52/11))
near(.C("S_gchol_solve", 3L, g[[2]], as.double(1:3), 0L)[[3]], c(-7, 122, 114)/208)
near(.C("S_gchol_inv", 3L, g[[2]], 0L)[[2]], Ainv)
near(.C("S_gchol_inv", 3L, g[[2]], 1L)[[2]], c(1, 0, 0, -.25, 1, 0, -.25 + .25/11, -1/11, 1))
# The same matrix as a bdsmatrix: block [4 1; 1 3], border column (1, .5, 5).
b <- .C("S_gchol_bds", 1L, 2L, 3L, as.double(c(4, 1, 3)), c(1, .5, 5), 1e-9)
b[[6]]
near(c(b[[4]], b[[5]]), c(4, .25, 2.75, .25, 1/11, 52/11))
bi <- .C("S_gchol_bdsinv", 1L, 2L, 3L, as.double(c(4, 1, 3)), c(1, .5, 5), 1e-9, 0L)
bi[[6]]
near(c(bi[[4]], bi[[5]]), c(59, -18, 76, -10, -4, 44)/208)
near(.C("S_gchol_bdssolve", 1L, 2L, 3L, as.double(c(4, 1, 3)), c(1, .5, 5), 1e-9, as.double(1:3), 0L)[[7]],
	c(-7, 122, 114)/208)
# flag 1 takes the input as a factor already: the same answer from b.
near(.C("S_gchol_bdssolve", 1L, 2L, 3L, b[[4]], b[[5]], 1e-9, as.double(1:3), 1L)[[7]],
	c(-7, 122, 114)/208)
# nblock 0: the border is the whole (dense) matrix.
near(.C("S_gchol_bdsinv", 0L, integer(0), 3L, double(0), as.double(A), 1e-9, 0L)[[5]], Ainv)
# Blocks that do not fit are refused.
.C("S_gchol_bds", 1L, 4L, 3L, double(10), double(0), 1e-9)
.C("S_bdsmatrix_index2", 1L, 0L, integer(0), integer(0))
