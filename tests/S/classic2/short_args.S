# The seasonal-adjustment, vector, density and resistant-smoothing routines
# called through .Fortran with a count far beyond their vectors: each is
# refused before anything is read or written.
.Fortran("sablm", as.single(c(31, 29, 31, 30)), 1:1, 2000:2000, 4:4, 100000:100000, xm = single(4))
.Fortran("sablp", as.single(1:12), 100000:100000, 12:12, 1:1, as.single(1), as.single(0), p = single(1), xt = single(12))
.Fortran("rvec", as.single(1), as.single(100000), as.single(1), y = single(2))
.Fortran("seain", as.single(c(-1, -2)), 2:2, 2:2, 100000:100000, x = single(6))
.Fortran("seaot", as.single(1:25), 100000:100000, 2:2, 12:12, y = single(3), m = integer(1))
.Fortran("rangc", as.single(c(3, -2, 9)), 100000:100000, lo = as.single(0), hi = as.single(5))
.Fortran("sort0", x = as.single(c(3, 1, 2)), 100000:100000)
.Fortran("sortx", x = as.single(c(3, 1, 2)), 3:3, 50:51, 100000:100000)
.Fortran("rsmplfitden", c(0, 0.2, 0.5), 3:3, 2:2, 1., 0., 0., 100000:100000, y = double(1))
.Fortran("rsmplfitdenw", c(3, 0.5, 0.2, 1.5, 0), 100000:100000, c(1., 1., 1., 1., 6.), 1:1, 1., 2., 0., 3:3, y = double(3))
.Fortran("split8", y = c(1., 2., 5., 5., 2., 1.), double(6), integer(6), 100000:100000)
.Fortran("x3r8", y = c(1., 2., 3., 4., 5.), double(5), 100000:100000)
.Fortran("x28", c(1., 3., 6.), y = double(3), 100000:100000)
# right sizes: the running means of 2 of 1 3 6 are 2 and 4.5
.Fortran("x28", c(1., 3., 6.), y = double(2), 3:3)$y
