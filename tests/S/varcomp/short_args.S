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

# regrouping into vectors shorter than its count says
.C("S_Zrow", 2L, 0L, 100000L, double(6), integer(6), as.double(10:15), 1:6, integer(2))
.C("S_Zrow", 2L, 0L, 6L, double(6), integer(6), double(0), 1:6, integer(2))
.C("S_Zrow", 50000L, 0L, 100000L, double(100000), integer(100000), as.double(1:100000), 1:100000, integer(2))
# right sizes: 3 groups of 2, positions 0, 3 to 0, 1; 1, 4 to 2, 3; 2, 5 to 4, 5
.C("S_Zrow", 3L, 0L, 6L, o1 = double(6), o2 = integer(6), as.double(10:15), 1:6, integer(3))[c("o1", "o2")]
# the likelihood, prediction and sweep routines, each with one count far
# beyond its vectors
.C("gradz_", 1:1, 100000:100000, 1:1, double(1), as.double(1), 1., 1., as.double(1), double(1), double(1), g = double(1), info = integer(1))
.C("gmlxz_", 100000:100000, 1:1, 1:1, 1:1, double(1), double(1), as.double(1), 1., 1., double(1), as.double(1), double(1), double(1), double(1), g = double(1), info = integer(1))
.C("hessz_", 100000:100000, 1:1, 2:2, 100000:100000, double(1), as.double(1), 1., 0., 1., as.double(1), double(1), A = double(1), B = double(1), c = double(1), g = double(1), H = double(3), info = integer(1))
.C("hmlxz_", 100000:100000, 1:1, 1:1, 2:2, 1:1, double(1), double(1), as.double(1), 1., 0., 1., double(1), as.double(1), double(1), double(1), A = double(1), D = double(1), B = double(1), c = double(1), g = double(1), H = double(6), info = integer(1))
.C("coz_", 0:0, 10:10, 100000:100000, 1:1, 2:2, 100000:100000, double(1), as.double(1), double(1), double(1), double(1), 0., 0., 1., 1., 0., 1., c = double(1), as.double(1), g = double(2), H = double(3), info = integer(1))
.C("coxz_", 0:0, 10:10, 100000:100000, 1:1, 1:1, 2:2, 1:1, as.double(1), 0., double(1), double(1), as.double(1), double(1), double(1), double(1), double(1), double(1), S = double(1), 0., 0., 0., 1., 1., 0., 1., 0., c = double(1), as.double(1), g = double(3), H = double(6), info = integer(1))
.C("getb_", 10:10, 300:300, 1:1, 0:0, 300:300, 1., zy = double(300), as.double(rep(c(1, rep(0, 300)), 300)[1:90000]), v = 1., s = 1., double(300), double(1), double(90000), f = double(1), rc = double(1), gn = double(1), info = integer(1))
.C("fdz_", 10:10, 300:300, 1:1, 0:0, 300:300, 1., double(300), as.double(rep(c(1, rep(0, 300)), 300)[1:90000]), double(300), double(1), 1., 1., 1., double(90000), double(1), d2 = double(1), g = double(1), 0., 1e-8, info = integer(1))
.C("fdxz_", 10:10, 1:1, 300:300, 1:1, 2:2, 300:300, as.double(1), 0., double(300), 1., double(300), as.double(rep(c(1, rep(0, 300)), 300)[1:90000]), double(300), double(300), double(1), double(1), double(1), 1., 1., 0., double(3), double(90000), double(1), d2 = double(1), g = double(1), gb = double(1), 0., 1e-8, info = integer(1))
.C("hyz_", 1:1, 300:300, 1:1, 300:300, 1., double(300), as.double(rep(c(1, rep(0, 300)), 300)[1:90000]), 1., R = double(90000), w = double(300), A = double(1), info = integer(1))
.C("hx_", 1:1, 100000:100000, 1:1, 1:1, 1:1, double(1), double(1), double(1), 1., as.double(1), double(1), double(1), W = double(1), info = integer(1))
.C("getalf_", 100000:100000, as.double(c(4., 2., 2., 3.)), as.double(c(2., 1.)), x = double(2), info = integer(1))
.C("qrx_", 1:1, 100000:100000, 2:2, double(4), 1e-7, double(2), double(2), piv = integer(2), rank = integer(1), rc = double(2))
.C("nulchk_", 100000:100000, 1:1, 1:1, double(4), 100000:100000, double(4), 100000:100000, double(1), out = double(2), info = integer(1))
.C("resa_", 100000:100000, double(4), 1:1, 1:1, r = double(4), 1.)
.C("resb_", 100000:100000, r = double(4), 1:1, 1:1, 0:0, 0:0, 1:1, 1., 1., double(4))
# right sizes: S = (4, 2; 2, 3) and b = (2, 1) give S^-1 b = (3*2 - 2*1, -2*2 + 4*1)/8 = (0.5, 0)
.C("getalf_", 2:2, as.double(c(4., 2., 2., 3.)), as.double(c(2., 1.)), x = double(2), info = integer(1))$x
