# MINQUE: the matrix of the equations, its solution through the singular
# value decomposition, and the projection of the fixed effects, against
# NumPy (black box) and values worked by hand.
# reference values from NumPy, SciPy and statsmodels (black box)
# the shared data, reference values and helpers of these transcripts
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/shared_setup.Sin", sep = ""))) eval(e)
# one term of group indicators: M(1, 1) is the sum of squared group sizes
# (8^2 * 3 = 192) and M(1, m) is n
m1 <- .C("kmatz_", n, 3L, 1L, 2L, 3L, ztz[c(1:3, 8:10, 15:17)], M = double(4))$M
print(m1)
# both terms: Frobenius norms of the blocks, traces, t in the corner
M <- .C("kmatz_", n, q, K, 3L, sizes, ztz, M = double(9))$M
ok("MINQUE matrix", M, x.kmat)
# tol 0 never stops early: the estimates solve M est = r (NumPy solve)
mq <- .C("minqz_", 0L, K, 3L, sizes, tol = 0.0, yty, zty, U = M, V = double(9), s = double(3), r = double(3),
  est = double(3), info = integer(1))
ok("right-hand side", mq$r, c(sum(zty[1:3]^2), sum(zty[4:7]^2), yty)); ok("estimates", mq$est, x.minq, 1e-9)
cat("singular values decreasing:", mq$s[1] >= mq$s[2] && mq$s[2] >= mq$s[3], " info", mq$info, "\n")
# the leading direction has s1/|d1| = 0.0509 (NumPy), i.e. 2.23e-4 after the
# scaling by 1 + s1: tol 1e-3 drops every direction, tol 2e-4 keeps them all
mq2 <- .C("minqz_", 0L, K, 3L, sizes, tol = 1e-3, yty, zty, U = M, V = double(9), s = double(3), r = double(3),
  est = double(3), info = integer(1))
ok("scaled tol", mq2$tol, 1e-3 * (1 + mq$s[1]), 1e-12)
print(mq2$est)
mq3 <- .C("minqz_", 0L, K, 3L, sizes, tol = 2e-4, yty, zty, U = M, V = double(9), s = double(3), r = double(3),
  est = double(3), info = integer(1))
ok("all kept", mq3$est, x.minq, 1e-9)
# a singular M (a term with no columns): the zero singular value is skipped
mz <- .C("minqz_", 0L, 1L, 2L, 0L, tol = 0.0, 4.0, double(1), as.double(c(0, 0, 0, 2)), double(4), double(2),
  double(2), est = double(2), info = integer(1))
print(mz$est)
# projecting out the fixed effects: y'y becomes the least-squares residual sum of squares
pj <- .C("projzy_", p, q, xtx, xty, xtz, yy = yty, zy = zty, zz = ztz, double(p), rc = double(1), info = integer(1))
ok("y'Qy", pj$yy, x.pyy, 1e-9); ok("Z'Qy", pj$zy, x.pzy, 1e-9); ok("Z'QZ", pj$zz, x.pzz, 1e-9)
# mismatched sizes are refused
.C("kmatz_", n, q, K, 4L, sizes, ztz, double(16))
.C("kmatz_", n, q, K, 3L, c(3L, 3L), ztz, double(9))
cat("after\n")
