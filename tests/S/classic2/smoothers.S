# Resistant smoothers of a sequence: each stage, the compound smooth and its errors.
.Fortran("split8", y = c(1., 2., 5., 5., 2., 1.), double(6), integer(6), 6:6)$y
.Fortran("x3r8", y = c(1., 2., 3., 4., 5.), double(5), 5:5)$y
.Fortran("x3r8", y = c(1., 1., 7., 1., 1., 1.), double(6), 6:6)$y
.Fortran("han8", y = c(0., 4., 0., 4.), double(4), 4:4)$y
.Fortran("x28", c(1., 3., 6.), y = double(3), 3:3)$y
smooth(rep(3, 7))
smooth(rep(3, 7), T)
smooth(c(1, 1, 1, 9, 1, 1, 1, 1))
length(smooth(1:5))
.Fortran("x43s2h8", c(1., 2., 3., 4.), y = double(4), 4:4)
cat("after\n")
