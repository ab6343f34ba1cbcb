# Weight functions, Householder least squares and the covariance of MM
# estimates called by name; reference values from NumPy (lstsq, inv, pinv).
near <- function(a, b, tol = 1e-9) all(abs(a - b) <= tol * (1 + abs(b)))
s <- as.double(c(-3, -2, 0, 1, 2, 3, 4))
.C("s_rhoamm_", 7:7, s, f = double(7), 1:1, as.double(1))$f
round(.C("s_psiamm_", 7:7, s, f = double(7), 1:1, as.double(1))$f, 10)
round(.C("s_pspamm_", 7:7, s, f = double(7), 0:0, as.double(1))$f, 10)
.C("s_chiamm_", 3:3, as.double(c(-2, 0, 2)), f = double(3), 2:2, as.double(2))$f
.C("s_psiamm_", 3:3, as.double(c(-2, 0, 2)), f = double(3), 2:2, as.double(2))$f
.C("s_psiamm_", 3:3, as.double(c(-5, 0.5, 5)), f = double(3), 3:3, as.double(1.5))$f
.C("s_chiamm_", 3:3, as.double(c(-5, 0.5, 5)), f = double(3), 3:3, as.double(1.5))$f
# least squares at full rank agrees with lstsq
X <- cbind(1, 1:6, c(2, 1, 4, 3, 6, 5))
storage.mode(X) <- "double"
y <- as.double(c(1, 3, 2, 5, 4, 7))
fac <- function(X, tau = 1e-7) {
	n <- nrow(X); p <- ncol(X)
	.C("s_rmtrmm_", a = X, n, p, n, 1:1, as.double(tau), kr = integer(1), sf = double(p),
		sg = double(p), sh = double(p), ip = integer(p))
}
z <- fac(X)
z$kr
w <- .C("s_riclmm_", z$a, y, 6:6, 3:3, 6:6, x = double(6), z$sh, z$ip)$x
near(w[1:3], c(0.60416666666666667, 1.7708333333333333, -0.89583333333333333))
# the packed inverse of X'X, scaled by 2, in the original column order
cv <- .C("s_kiasmm_", a = z$a, z$kr, 3:3, 6:6, 6:6, as.double(2), as.double(0), cov = double(6))
near(cv$a, z$a)
cv <- .C("s_kfasmm_", z$a, cov = cv$cov, z$kr, 3:3, 6:6, 6:6, as.double(0), double(3), z$sg, z$ip)$cov
near(cv, c(1.8645833333333333, -0.21875, 0.36458333333333333, -0.21875, -0.30208333333333333,
	0.36458333333333333))
# rank deficient (third column twice the second): 2 times pinv(X'X)
Xd <- cbind(1, 1:6, 2 * (1:6))
storage.mode(Xd) <- "double"
zd <- fac(Xd)
zd$kr
cd <- .C("s_kiasmm_", a = zd$a, zd$kr, 3:3, 6:6, 6:6, as.double(2), as.double(0), cov = double(6))$cov
cd <- .C("s_kfasmm_", zd$a, cov = cd, zd$kr, 3:3, 6:6, 6:6, as.double(0), double(3), zd$sg, zd$ip)$cov
near(cd, c(1.7333333333333333, -0.08, 0.0045714285714285714, -0.16, 0.0091428571428571429,
	0.018285714285714286))
# one column: fu / R(1,1)^2, zeros and fb on the padded diagonal
z1 <- fac(matrix(as.double(c(3, 4)), 2))
.C("s_kiasmm_", a = z1$a, 1:1, 3:3, 2:2, 6:6, as.double(5), as.double(-1), cov = double(6))$cov
# direct inverse; a zero column makes the factorisation fail and cov NA
kt <- .C("s_ktasmm_", X, 6:6, 3:3, 6:6, 6:6, as.double(1e-10), as.double(2), double(6), cov = double(6))$cov
near(kt, cv)
.C("s_ktasmm_", cbind(X[, 1:2], 0), 6:6, 3:3, 6:6, 6:6, as.double(1e-10), as.double(2), double(6),
	cov = double(6), NAOK = T)$cov
# residual factor: exactly 1 when n = np
.C("s_kffamm_", as.double(c(1, -2, 3)), 3:3, 3:3, as.double(1), f = double(1), 2:2, as.double(4.685))$f
# pseudorank zero is fatal
.C("s_rmtrmm_", a = matrix(as.double(0), 3, 2), 3:3, 2:2, 3:3, 1:1, as.double(1e-7), kr = integer(1),
	sf = double(2), sg = double(2), sh = double(2), ip = integer(2))
cat("after\n")
# a zero diagonal in the back substitution warns, once per call
.C("s_solvmm_", a = matrix(as.double(c(0, 0, 0, 0)), 2), b = as.double(c(1, 1)), 0:0, 2:2, 2:2, 0:0,
	NAOK = T)$b
