# Resistant two-way fits: median polish with an outlier, means on an
# additive table, a missing row, and no sweep at all.
z <- .Fortran("twoway8", r = c(1., 4., 7., 2., 5., 8., 3., 6., 100.), 3:3, 3:3, re = double(3),
	ce = double(3), a = double(1), 0.5, 0., 10:10, iter = integer(1), double(1), double(3))
z[c("r", "re", "ce", "a", "iter")]
x <- matrix(c(13, 14, 15, 15, 16, 17, 17, 18, 19), 3)
f <- twoway(x, trim = 0)
f$grand
f$row
f$col
max(abs(f$residuals))
f <- twoway(matrix(c(1, 4, NA, 2, 5, NA, 3, 6, NA), 3))
f$grand
f$row
f$col
f$residuals
z <- .Fortran("twoway8", r = c(1., 4., 7., 2.), 2:2, 2:2, re = double(2), ce = double(2),
	a = double(1), 0.5, 0., 0:0, iter = integer(1), d = 9., double(2))
z[c("re", "ce", "a", "iter", "d")]
# the number of sweeps comes back, and a fit stopped by maxit warns
twoway(matrix(c(1, 4, 7, 2, 5, 8, 3, 6, 100), 3))$iter
f <- twoway(matrix(c(1, 4, 7, 2, 5, 8, 3, 6, 100), 3), maxit = 1)
f$iter
# the fit plots: three pages that ghostscript reads, labelled by row and column
f <- twoway(matrix(c(1, 4, 7, 2, 5, 8, 3, 6, 100), 3))
postscript("twoway.ps")
plotfit(f)
plotfit(f, c = 1)
plotfit(w = 0.5, f)
dev.off()
b <- system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox twoway.ps 2>&1", intern = T)
length(grep("^%%BoundingBox: [0-9]", b))
w <- system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=- twoway.ps 2>&1", intern = T)
length(grep("Row 3", w))
