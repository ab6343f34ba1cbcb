# The classic statistics check their arguments' kinds at entry and report
# against the call typed.
x <- cbind(c(0, 1, 0, 5, 6, 5), c(0, 0, 1, 5, 5, 6))
discr(x, k = c("3", "3"))
interp(c(0, 1, 1, 0), c(0, 0, 1, 1), c(1, 2, 3, 4), 0.5, 0.5, extrap = list(1))
mstree(quote(g(x)))
l1fit(cbind(1:6, 2 * (1:6)), y = matrix(c("a", "b", "c", "d", "e", "f"), 3))
l1fit(1:6, c(1, 3, 2, 5, 4, 6), intercept = NA)
colVars(matrix(1:6, 3), weights = list(1, list(2), 3))
colVars(matrix(1:6, 3), weights = c(1, 2))
determinant(matrix(c(2, 1, 1, 3), 2), logarithm = "yes")
determinant(matrix(c(2, 1, 1, 3), 2), logarithm = F)$modulus
mstree(data.frame(a = c(0, 3, 0), b = c(0, 0, 4)))$mst
qr(matrix(c(2, 1, 1, 3), 2), tol = NA)
qr(matrix(c(2, 1, 1, 3), 2), tol = -Inf)
var(array(1:24, c(2, 3, 4)))
cor(1:4, array(1:8, c(2, 2, 2)))
var(matrix(c(1, 2, 3, 5), 2))
td <- new("timeDate", .Data = list(as.integer(c(3653, 14000)), as.integer(c(1000, 4))))
qr.coef(td, 1)
qr.coef(qr(matrix(c(2, 1, 1, 3), 2)), c(1, 2))
