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
# routines the library picks by mode (real or complex)
.Fortran("dqr", qr = as.double(1:3), c(2:2, 2:2), pivot = 1:2, qraux = double(2), as.double(1e-7), double(4), rank = 0:0)
.Fortran("zqrsl1", complex(4), 100000:100000, complex(2), 2:2, complex(2), 1:1, complex(2), complex(2), 100:100, info = 0:0)
.Fortran("chol", r = as.double(c(4, 2, 2, 3)), 10:10, double(2), pivot = integer(2), 0:0, info = 0:0)
.Fortran("zbksl", as.complex(c(2, 0, 1, 1)), 2:2, as.integer(NA), b = complex(2), 1:1, info = 0:0, NAOK = T)
.Fortran("dbksl", as.double(c(2, 0, 1, 1)), 2:2, 5:5, b = double(2), 1:1, info = 0:0)
.Fortran("dcrossp1", as.double(1:6), 3:3, z = double(4), 13:13)
.Fortran("dmatmult", as.double(1:4), c(2:2, 2:2), as.double(1:4), c(2:2, 2:2), z = double(1))
.Fortran("zlachk", c(2:2, 2:2), complex(4), double(1), res = double(1))
.Fortran("dsoltr", "L", "U", "N", "N", as.double(-1), 2:2, as.double(c(1, 0, 1, 1)), 2:2, 2:2, 100000:100000, b = double(4), 2:2, as.double(1), double(6), integer(2), info = 2:2)
.Fortran("zsolqr", "N", as.double(-1), 2:2, 2:2, 5:5, complex(4), 2:2, 1:1, complex(2), 2:2, integer(2), complex(2), complex(200), 200:200, double(4), info = 2:2)
.Fortran("ddetsy", "L", 2:2, a = as.double(c(2, 1, 1, 2)), 100000:100000, ipiv = integer(2), double(128), 128:128, det = double(1), sign = double(1), info = 2:2)
.Fortran("dnrmge", "I", 100000:100000, 2:2, as.double(1:4), 100000:100000, double(2), value = double(1))
.Fortran("znrmhe", "O", "L", 5:5, complex(4), 2:2, double(2), value = double(1))
.Fortran("dlutsy", "L", 10:10, integer(2), t = double(4))
.Fortran("dlubsm", "L", "U", 3:3, integer(3), double(9), double(3), 2:2, 3:3, b = double(6))
.Fortran("zluthm", "R", "L", "C", 2:2, integer(2), complex(4), 2:2, 100000:100000, b = complex(4))
# right sizes: diag(2, 3) times the 2 by 2 matrix of ones
.Fortran("dlubsm", "L", "U", 2:2, 1:2, as.double(c(2, 0, 0, 3)), double(2), 2:2, 2:2, b = as.double(rep(1, 4)))$b
# right sizes: [1 3; 2 4] times itself is [7 15; 10 22]; its largest row sum is 6
.Fortran("dmatmult", as.double(1:4), c(2:2, 2:2), as.double(1:4), c(2:2, 2:2), z = double(4))$z
.Fortran("dnrmge", "I", 2:2, 2:2, as.double(1:4), 2:2, double(2), value = double(1))$value
