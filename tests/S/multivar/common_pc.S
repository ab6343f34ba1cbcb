# Simultaneous diagonalisation (common principal components).
# With one matrix B must hold its eigenvectors: NumPy's eigh of A1 gives
# (columns, eigenvalues 1.8800869, 2.39834302, 4.72157008)
E <- matrix(c(-0.25304236, 0.05343872, 0.96597819, -0.48194966, 0.85879717, -0.17375827,
  -0.83886476, -0.50952107, -0.19155729), 3)
A1 <- matrix(c(4, 1, 0.5, 1, 3, 0.2, 0.5, 0.2, 2), 3)
# largest difference of two matrices, up to the order and sign of columns
coldiff <- function(L, R) {
  d <- 0
  for(j in 1:ncol(R)) {
    best <- Inf
    for(i in 1:ncol(L)) best <- min(best, max(abs(L[, i] - R[, j])), max(abs(L[, i] + R[, j])))
    d <- max(d, best)
  }
  d
}
g <- common.pc(list(A1), 10)
coldiff(g$B, E) < 1e-7
abs(sort(g$diagonalized[c(1, 5, 9)]) - c(1.8800869, 2.39834302, 4.72157008)) < 1e-7
g$status
cf <- common.pc(list(A1), 10, method = "closed")
coldiff(cf$B, E) < 1e-7
cf$status
# Two matrices with exactly common eigenvectors V: B recovers V, and the
# transformed matrices are diagonal.
rot <- function(p, i, j, a) { R <- matrix(0, p, p); R[c(1, 5, 9)] <- 1
  R[i, i] <- cos(a); R[j, j] <- cos(a); R[i, j] <- -sin(a); R[j, i] <- sin(a); R }
V <- rot(3, 1, 2, 0.3) %*% rot(3, 2, 3, 0.7)
D1 <- matrix(0, 3, 3); D1[c(1, 5, 9)] <- c(5, 2, 1)
D2 <- matrix(0, 3, 3); D2[c(1, 5, 9)] <- c(1, 4, 9)
C1 <- V %*% D1 %*% t(V)
C2 <- V %*% D2 %*% t(V)
for(m in c("G", "closed")) {
  r <- common.pc(list(C1, C2), c(15, 25), method = m)
  print(c(coldiff(r$B, V) < 1e-7, max(abs(t(r$B) %*% r$B - c(1, 0, 0, 0, 1, 0, 0, 0, 1))) < 1e-12,
    r$status))
  d <- r$diagonalized
  print(max(abs(d[c(2, 3, 4, 6, 7, 8, 11, 12, 13, 15, 16, 17)])) < 1e-7)
}
# Two matrices without common eigenvectors: B stays orthogonal, and each
# returned matrix is B' A B.
A2 <- 2 * matrix(c(1, 0.3, 0.1, 0.3, 5, 0.5, 0.1, 0.5, 3), 3)
r <- common.pc(list(A1, A2), c(10, 20))
r$status
B <- r$B
max(abs(t(B) %*% B - c(1, 0, 0, 0, 1, 0, 0, 0, 1))) < 1e-12
max(abs(r$diagonalized[10:18] - t(B) %*% A2 %*% B)) < 1e-12
# limit 0: one sweep, not converged: count 1 and status 1
r0 <- common.pc(list(A1, A2), c(10, 20), maxit = 0)
c(r0$sweeps, r0$status)
# p = 1: no pairs; A is replaced by b^2 A
unlist(common.pc(list(3), 1, B = 2)[c("diagonalized", "change", "sweeps", "status")])
# a diagonal element that is not positive stops the G iteration: status 2
n2 <- common.pc(list(matrix(c(-1, 0.5, 0.5, 2), 2)), 1)
c(n2$status, n2$sweeps)
n2$B
# closed form with nothing to rotate (A = B = 0): the identity stays
common.pc(list(matrix(c(2, 0, 0, 2), 2), matrix(c(3, 0, 0, 3), 2)), c(1, 1), method = "closed")$B
