# Matrix routines called through .Fortran and .C with vectors shorter than
# their sizes say, and sizes that are huge, negative or NA: each is refused
# before anything is read or written.
a <- as.double(c(2, 1, 1, 2))
.Fortran("rs", 3:3, 3:3, a, w = double(3), 1:1, z = double(9), double(3), double(3), ierr = integer(1))
.Fortran("rs", 2:2, 2:2, a, w = double(2), 1:1, z = double(1), double(2), double(2), ierr = integer(1))
.Fortran("rg", 100000:100000, 100000:100000, a, wr = double(2), wi = double(2), 1:1, z = double(4), integer(2), double(2), ierr = integer(1))
.Fortran("ch", 2:2, 2:2, a, a[1], w = double(2), 0:0, zr = double(1), zi = double(1), double(2), double(2), double(4), ierr = integer(1))
.Fortran("cg", 2:2, 2:2, a, a, wr = double(2), wi = double(1), 0:0, zr = double(1), zi = double(1), double(2), double(2), double(2), ierr = integer(1))
.C("S_transpose", index = integer(2), 3:3, 3:3)
.C("S_transpose", index = integer(2), -1:-1, 3:3)
.Fortran("lupgen", 3:3, 1:1, 3:3, perm = integer(3))
.Fortran("lupsym", "L", 100000:100000, 1:2, perm = integer(2))
.C("S_detperm", n = 5:5, 1:3)
.Fortran("dsvdc1", a[1:2], as.integer(c(2, 2)), 11:11, double(2), double(2), s = double(2), u = double(4), v = double(4), info = 0:0)
.Fortran("dsolsy", "L", rcond = as.double(0), double(1), 2:2, a = a, 1:1, 1:1, b = as.double(1:2), 2:2, integer(2), double(128), 128:128, integer(2), info = 2:2)
.Fortran("dsollu", "N", rcond = as.double(0), double(1), 2:2, a = a[1:3], 2:2, 1:1, b = as.double(1:2), 2:2, integer(2), double(128), 128:128, integer(2), info = 2:2)
.Fortran("dconqr", 2:2, 2:2, a, 2:2, integer(2), double(1), rcond = double(2))
.Fortran("dconsy", "L", double(1), 100000:100000, a, 100000:100000, integer(2), double(128), 128:128, integer(2), rcond = as.double(1))
.Fortran("dgeesd", "N", as.double(0), "N", 2:2, t = a, 2:2, sdim = integer(1), wr = double(2), wi = double(2), vs = double(1), 2:2, double(1), double(1), double(128), 100000:100000, integer(1), 1:1, integer(2), info = integer(1))
# right sizes: the eigenvalues of [2 1; 1 2] are 1 and 3
.Fortran("rs", 2:2, 2:2, a, w = double(2), 0:0, z = double(1), double(2), double(2), ierr = integer(1))$w
