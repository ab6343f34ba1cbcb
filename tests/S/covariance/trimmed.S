# The trimmed routines' error lines, a NaN fraction refused, and the
# trimmed correlation matrix and Mahalanobis distances from S.
.Fortran("dtrmean", as.double(1:3), 3:3, 0.7)
cat("after\n")
.Fortran("dtrmean", as.double(1:3), 0:0, 0.2)
.Fortran("dtrmean", as.double(1:3), 3:3, NaN, NAOK = T, specialsok = T)
.Fortran("dtrvar", as.double(1:3), 3:3, 0.5)
.Fortran("dtrvar", as.double(1:3), 0:0, 0.1)
.Fortran("dtrvar", as.double(1:3), 3:3, NaN, NAOK = T, specialsok = T)
.Fortran("dcorssd", 1.0, 2.0, 1:1, 0.1, double(2))
.Fortran("dcorssd", as.double(1:3), as.double(1:3), 3:3, -0.1, double(6))
.Fortran("dcorssd", as.double(1:3), as.double(1:3), 3:3, NaN, double(6), NAOK = T, specialsok = T)
.Fortran("dpsort", as.double(1:3), -1:-1, 1:1, 1:1)
.Fortran("dpsort", NaN, 1:1, 1:1, 1:1, NAOK = T, specialsok = T)
cat("after\n")
# Columns 1 and 2 rise together, column 3 falls: correlations 1 and -1.
x <- cbind(as.double(1:10), as.double(c(2, 3, 5, 7, 11, 13, 17, 19, 23, 29)), as.double(10:1))
matrix(.Fortran("dcormts1", x, 10:10, 3:3, 0.1, r = double(9), double(20))$r, 3)
.Fortran("dcormts2", x[, 1], 10:10, 1:1, x[, 2:3], 2:2, 0.1, r = double(2), double(20))$r
mahalanobis(rbind(c(1, 2), c(3, 4)), c(0, 0), matrix(c(1, 0, 0, 1), 2))
mahalanobis(rbind(c(1, 2), c(3, 4)), c(1, 1), matrix(c(2, 0, 0, 0.5), 2))
# Correlations over the pairs present, each from the rows where both are
# present (pandas' pairwise-complete values); never above 1.
round(cor(cbind(c(1, 2, 3, NA, 5), c(2, 4, 7, 8, NA)), na.method = "available"), 6)
cor(c(1, 5, 1, 5, 3, 3, 3, 3), c(1, 5, 1, 5, NA, NA, NA, NA), na.method = "available")
x <- cbind(c(1, 2, NA, 4, 5, 6.5), c(2, NA, 7, 8, 1, 3), c(NA, 1, 2, 9, 4, 4))
r <- c(1, 0.034615641, 0.279553072, 0.034615641, 1, 0.396981548, 0.279553072, 0.396981548, 1)
max(abs(cor(x, na.method = "available") - r)) < 1e-8
max(abs(cor(x[, 1], x[, 2:3], na.method = "available") - r[c(4, 7)])) < 1e-8
