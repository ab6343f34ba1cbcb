# The S functions over the spline, correlation and discrimination routines.
s <- spline(c(2, 0, 1), c(0, 0, 1), n = 4)
s$x
s$y
spline(c(0, 1, 2), c(0, 1, 1), periodic = T)
cat("after\n")
x <- cbind(as.double(1:5), as.double(c(2, 1, 4, 3, 5)))
var(x)
cor(x)
round(cor(x[, 1], x[, 2], trim = 0.2), 5)
cor(x, trim = 0.5)
cat("after\n")
d <- discr(cbind(as.double(c(0, 1, 0, 5, 6, 5)), as.double(c(0, 0, 1, 5, 5, 6))), c(3, 3))
round(d$sv, 4)
# one row has no pairs; no rows neither
dist(matrix(1:3, 1))
dist(matrix(0, 0, 2))
