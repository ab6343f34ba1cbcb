# Data frames in the column summaries and distances (their numeric matrix;
# they failed "Cannot coerce mode list to double"); extremes of lines with
# missing values (the range of 2.5, NA, 1 was 1 to 1); the spline and
# discriminant functions given too little or unusable data.
d <- data.frame(a = 1:3, b = c(2.5, NA, 1))
colSums(d)
colMeans(d, na.rm = T)
rowSums(d, na.rm = T)
colVars(d, na.rm = T)
colRanges(d)
colMins(matrix(1:6, 2, dimnames = list(NULL, c("u", "v", "w"))))
colSums(c("a", "b"))
dist(d)
m <- matrix(c(2.5, NA, 1, 4, 5, 6, NA, NA, NA), 3)
colMins(m)
colMaxs(m, na.rm = T)
colRanges(m, na.rm = T)
rowRanges(m, na.rm = T)
colMaxs(matrix(as.integer(c(3, NA, 1, 4)), 2), na.rm = T)
colRanges(matrix(c(1, NaN, 3), 3))
# spline through two points is their line (was empty); one point, tied x
spline(c(1, 3), c(2, 6), n = 4)
spline(5, 1)
spline(c(1, 1, 2, 3), c(1, 2, 3, 4))
spline(c(1, 1 + 1e-12, 2), c(1, 2, 3))
# discr: group sizes and columns it cannot use (a constant column gave
# coefficients of 1e38)
x <- matrix(c(1, 2, 3, 4, 5, 6, 2, 1, 4, 3, 6, 5), 6)
discr(x, c(3, NA))
discr(x, c(3, 0, 3))
discr(cbind(1, x[, 2]), c(3, 3))
x[2, 1] <- NA
discr(x, c(3, 3))
