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
# Correlations over the pairs present.
round(cor(cbind(c(1, 2, 3, NA, 5), c(2, 4, 7, 8, NA)), na.method = "available"), 6)
