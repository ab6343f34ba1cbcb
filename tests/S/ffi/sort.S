# The Fortran-convention sorts called from S: missing values go last.
.Fortran("sortr8", x = c(3, NA, 1, 2, NA, 0.5), 6:6, NAOK = T)$x
.Fortran("sortp8", x = c(3., 1., 2.), 3:3, p = 1:3)$p
.Fortran("sort", x = as.single(c(2.5, -1, 0)), 3:3)$x
.Fortran("psort8", x = c(5., 3., 9., 1., 7.), 5:5, 3:3, 1:1)$x[3]
.Fortran("sortr8", x = c(2., 1.), 0:0)$x
