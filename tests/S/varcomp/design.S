# The sparse random-effect design, its cross-products and the Woodbury
# sweeps, against dense products computed with NumPy (black box).
# reference values from NumPy, SciPy and statsmodels (black box)
# the shared data, reference values and helpers of these transcripts
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/shared_setup.Sin", sep = ""))) eval(e)
# products against dense NumPy products
ok("Z'Z", ztz, x.ztz); ok("Z'y", zty, x.zty); ok("y'y", yty, x.yty)
ok("X'Z", xtz, x.xtz); ok("X'y", xty, x.xty); ok("X'X", xtx, x.xtx)
cat("ends", z$end, "\n")
coef <- c(0.3, -0.2, 0.5, 0.1, 0.7, -0.4, 0.25)
ok("resb", .C("resb_", n, r = y, q, z$count, 0L, 0L, z$rows, z$vals, coef, double(n))$r, x.resb)
ok("resa", .C("resa_", n, X, p, 1:2, r = y, c(1.5, 0.5))$r, x.resa)
# entries of one column keep their order; an empty column; nnz = 0 touches nothing
s <- .C("S_Zcol", 3L, 3L, 6L, count = integer(3), rows = integer(6), vals = double(6),
  c(3L, 1L, 1L, 3L, 1L, 3L), as.double(c(10, 20, 30, 40, 50, 60)), end = integer(3))
print(s$count); print(s$rows); print(s$vals); print(s$end)
s0 <- .C("S_Zcol", 3L, 2L, 0L, count = c(-5L, -5L), rows = -5L, vals = -5.5, 1L, 2.5, end = c(-5L, -5L))
print(c(s0$count, s0$rows, s0$vals, s0$end))
e <- .C("wzz_", 3L, 3L, s$count, 0L, 0L, s$rows, s$vals, double(3), double(3), r = double(9))$r
print(matrix(e, 3))
# regrouping: positions 0, 2, 4 go to 0, 1, 2 and 1, 3, 5 to 3, 4, 5
r6 <- .C("S_Zrow", 2L, 0L, 6L, o1 = double(6), o2 = integer(6), as.double(c(10, 11, 12, 13, 14, 15)), 1:6, integer(2))
print(r6$o1); print(r6$o2)
# a repeated column of X gives identical rows of X'Z
xz2 <- .C("wxz_", n, X, 3L, c(2L, 1L, 2L), q, z$count, 0L, 0L, z$rows, z$vals, double(n), r = double(3 * q))$r
m <- matrix(xz2, 3); print(all(m[1, ] == m[3, ]))
# out-of-range inputs are refused
.C("S_Zcol", 3L, 2L, 1L, integer(2), integer(1), double(1), 3L, 1.5, integer(2))
.C("S_Zrow", 4L, 0L, 6L, double(6), double(6), double(6), double(6), integer(4))
.C("wzy_", 2L, as.double(c(1, 2)), 1L, 1L, 0L, 0L, 5L, 1.5, double(2), double(1))
cat("after\n")
# theta = 0 leaves everything as it was
s <- smw(as.double(c(0, 0))); print(s$info)
print(c(all(s$R[(0:6) * 8 + 1] == 1), sum(abs(s$R)) == 7))
h0 <- .C("hyz_", 1L, q, K, sizes, yy = yty, zy = zty, zz = ztz, as.double(c(0, 0)), R = double(q * q), w = double(q),
  A = double(q * q), info = integer(1))
print(c(h0$info, all(h0$yy == yty), all(h0$zy == zty), all(h0$zz == ztz), all(h0$w == 0)))
# theta = (0.8, 0.6): the sweeps give the V*^-1-weighted products (dense NumPy)
h <- .C("hyz_", 1L, q, K, sizes, yy = yty, zy = zty, zz = ztz, c(0.8, 0.6), R = double(q * q), w = double(q),
  A = double(q * q), info = integer(1))
ok("y'V-1y", h$yy, x.vyy); ok("Z'V-1y", h$zy, x.vzy); ok("Z'V-1Z", h$zz, x.vzz)
hx <- .C("hx_", 1L, p, q, K, sizes, xx = xtx, xy = xty, xz = xtz, c(0.8, 0.6), h$R, h$w, h$A, W = double(q * p),
  info = integer(1))
ok("X'V-1X", hx$xx, x.vxx); ok("X'V-1y", hx$xy, x.vxy); ok("X'V-1Z", hx$xz, x.vxz)
ok("GLS", .C("getalf_", p, hx$xx, hx$xy, b = double(p), info = integer(1))$b, x.gls)
# upxz_ gives the same W and w
u <- .C("upxz_", p, q, K, sizes, 0L, 0L, xtz, zty, c(0.8, 0.6), h$R, W = double(q * p), w = double(q), info = integer(1))
ok("W", u$W, hx$W, 1e-12); ok("w", u$w, h$w, 1e-12)
# an indefinite S: the Cholesky info names the failing minor
print(.C("getalf_", 2L, as.double(c(1, 2, 2, 1)), as.double(c(1, 1)), double(2), info = integer(1))$info)
# rank of the fixed effects
qr1 <- .C("qrx_", 1L, n, p, X, 1e-7, double(p), double(p), piv = integer(p), rank = integer(1), rc = double(2))
print(c(qr1$rank, qr1$piv, qr1$rc[2]))
qr2 <- .C("qrx_", 1L, n, 3L, c(X, xc), 1e-7, double(3), double(3), piv = integer(3), rank = integer(1), rc = double(2))
print(c(qr2$rank, qr2$piv[1], qr2$rc[1] > 1e-3, qr2$rc[2] < 1e-10))
qr3 <- .C("qrx_", 0L, n, 1L, xc, 1e-7, double(1), double(1), piv = integer(1), rank = integer(1), rc = double(2))
print(c(qr3$rank, qr3$rc))
# a column of X lies in the span: nothing outside it
nc <- .C("nulchk_", n, 1L, 2L, xc, n, qr1[[4]], n, qr1[[6]], out = double(2), info = integer(1))
print(c(nc$out[2] < 1e-12, abs(nc$out[1] - sqrt(sum(xc^2))) < 1e-10, nc$info))
