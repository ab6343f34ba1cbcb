# The variance-components routines called through .C with vectors shorter
# than their sizes say, and sizes that are huge or NA: each is refused
# before anything is read or written.
.C("S_Zcol", 4:4, 2:2, 100000:100000, count = integer(2), rows = integer(4), vals = double(4), as.integer(c(1, 1, 2, 2)), as.double(rep(1, 4)), integer(2))
.C("wzz_", 100000:100000, 2:2, as.integer(c(2, 2)), 0:0, 0:0, 1:4, as.double(rep(1, 4)), double(4), double(4), r = double(4))
.C("wzy_", 100000:100000, double(4), 2:2, as.integer(c(2, 2)), 0:0, 0:0, 1:4, as.double(rep(1, 4)), double(4), r = double(2))
.C("wyy_", 100000:100000, double(4), r = double(1))
.C("wxz_", 4:4, double(8), 1:1, 3:3, 2:2, as.integer(c(2, 2)), 0:0, 0:0, 1:4, as.double(rep(1, 4)), double(4), r = double(2))
.C("wxy_", as.integer(NA), double(8), 2:2, 1:2, double(4), r = double(2), NAOK = T)
.C("wxx_", 100000:100000, double(8), 2:2, 1:2, r = double(4))
.C("getsmw_", 100:100, 1:1, 100:100, double(4), as.double(1), double(100), R = double(10000), double(1), info = integer(1))
.C("upxz_", 1:1, 100:100, 1:1, 100:100, 0:0, 0:0, double(100), double(4), as.double(1), double(10000), W = double(100), w = double(100), info = integer(1))
.C("projzy_", 100:100, 3:3, double(4), double(100), double(300), as.double(0), double(3), double(9), double(100), double(1), info = integer(1))
.C("kmatz_", 4:4, 100:100, 1:1, 2:2, 100:100, double(4), M = double(4))
.C("minqz_", 0:0, 1:1, 2:2, 100000:100000, tol = 1e-10, as.double(1), double(2), double(4), double(4), s = double(2), r = double(2), est = double(2), info = integer(1))
.C("zonly_", mode = 2:2, 4:4, 100:100, 1:1, 2:2, 100:100, rho = as.double(1), double(100), double(4), x = as.double(c(1, 1)), g = double(2), double(2), double(2), h = double(3), 62:62, integer(62), 154:154, double(154), double(100), double(10000), double(10000), c = double(100), double(10000), 1e-10, 1e-10, f = double(1), rcond = double(1), double(1), iterations = integer(1), integer(1), integer(1), integer(1), code = integer(1), info = integer(1))
.C("mlxz_", mode = 2:2, 4:4, 1:1, 100:100, 1:1, 2:2, 100:100, as.double(1), as.double(0), double(100), rho = as.double(1), double(100), double(4), x = as.double(c(1, 1, 0)), g = double(3), double(3), double(3), h = double(6), 63:63, integer(63), 184:184, double(184), W = double(100), w = double(100), double(10000), double(100), double(10000), c = double(100), double(10000), double(1), double(1), double(1), 1e-10, 1e-10, f = double(1), rcond = double(1), double(1), iterations = integer(1), integer(1), integer(1), integer(1), code = integer(1), info = integer(1))
# one term of 100000 columns where there are 2
.C("zonly_", mode = 2:2, 4:4, 2:2, 1:1, 2:2, 100000:100000, rho = as.double(10), as.double(c(1, 2)), as.double(c(2, 0, 0, 2)), x = as.double(c(1, 1)), g = double(2), double(2), double(2), h = double(3), 62:62, integer(62), 154:154, double(154), double(2), double(4), double(4), c = double(2), double(4), 1e-10, 1e-10, f = double(1), rcond = double(1), double(1), iterations = integer(1), integer(1), integer(1), integer(1), code = integer(1), info = integer(1))
# right sizes: X = matrix(1:8, 4) has X'X = (30, 70; 70, 174)
.C("wxx_", 4:4, as.double(1:8), 2:2, 1:2, r = double(4))$r
