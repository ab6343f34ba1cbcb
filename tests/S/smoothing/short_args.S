# The smoothing routines called through .C and .Fortran with vectors
# shorter than their sizes say, and sizes that are huge, negative or NA:
# each is refused before anything is read or written.
x <- as.double(1:3)
y <- as.double(c(1, 4, 9))
.Fortran("approx8", x, y, 100000:100000, 1.5, 1:1, 1:1, as.double(-1), y = double(1), integer(1), NAOK = T)
.Fortran("approx8", x, y, 3:3, 1.5, 4:4, 1:1, as.double(-1), y = double(1), integer(1), NAOK = T)
.C("S_cubic_spline", 100000:100000, x, y, c(0:0, 0:0), double(2), 1:1, 1.5, y = double(1), 0:0, 0:0)
.C("S_cubic_spline", 3:3, x, y, 0:0, double(2), 1:1, 1.5, y = double(1), 0:0, 0:0)
.C("S_mono_cubic_spline", 3:3, x, y, boundary = double(2), 50000:50000, 1.5, y = double(1))
.C("S_bw_den_bin8", 3:3, 100000:100000, d = double(1), x, cnt = integer(2))
.C("S_bw_den_bin8", as.integer(NA), 2:2, d = double(1), x, cnt = integer(2), NAOK = T)
.Fortran("ksmoden8", x, 3:3, as.double(1:2), y = double(2), 100000:100000, 1:1, as.double(1))
.Fortran("ksmoreg8", x, y[1], 3:3, as.double(1:2), y = double(2), 2:2, 1:1, as.double(1), NAOK = T)
.Fortran("hist2d", as.single(x), as.single(y), 3:3, as.single(0:3), 4:4, as.single(0:10), 11:11, F, z = single(3))
.Fortran("lowesw", x, 100000:100000, w = double(3), integer(3))
.Fortran("lowesp", -1:-1, x, y, x, x, integer(3), y = double(3))
# right sizes: a straight line between the points, by hand
.Fortran("approx8", x, y, 3:3, 1.5, 1:1, 1:1, as.double(-1), y = double(1), integer(1), NAOK = T)$y
# loess entries
lx <- as.double(1:10)
ly <- as.double((1:10)^2)
.C("loess_dfit", ly, lx, as.double(5.5), rep(as.double(1), 10), as.double(1), 1:1, 1:1, 0:0, 0:0, 1:1, 100000:100000, 1:1, fit = double(1))
.C("loess_dfit", ly, lx, as.double(5.5), rep(as.double(1), 10), as.double(1), 1:1, 1:1, 0:0, 0:0, 1:1, 10:10, 5:5, fit = double(1))
.C("loess_dfitse", ly, lx, as.double(5.5), rep(as.double(1), 10), rep(as.double(1), 10), 1:1, as.double(1), 1:1, 1:1, 0:0, 0:0, 1:1, 10:10, 1:1, fit = double(1), L = double(1))
.C("loess_ifit", as.integer(c(1, 10, 2, 3, 3, 64, 61)), 0:0, double(1), double(2), double(2), 1:1, as.double(5.5), fit = double(1))
# a local line through points on a line is the line itself
.C("loess_dfit", 2 * lx + 1, lx, as.double(5.5), rep(as.double(1), 10), as.double(1), 1:1, 1:1, 0:0, 0:0, 1:1, 10:10, 1:1, fit = double(1))$fit
# hexagonal bins
.Fortran("sshexbin", as.single(1:3), as.single(1:3), cell = integer(1), count = integer(1), xcm = single(1), ycm = single(1), as.single(10), as.single(1), as.single(c(0, 4)), as.single(c(0, 4)), dim = as.integer(c(10, 11)), n = 3:3)
.Fortran("sshexcel", as.single(1:3), as.single(1:3), cell = integer(3), as.single(10), as.single(1), as.single(c(0, 4)), as.single(c(0, 4)), as.integer(c(10, 11)), 100000:100000)
.Fortran("sshexsmo", cell = c(1:1, 500:500), count = c(1:1, 1:1), n = 2:2, 2:2, integer(2), 11:11, as.integer(c(48, 4, 1)))
.Fortran("ssherode", c(1:1, 5000:5000), c(1:1, 1:1), 2:2, as.integer(c(10, 11)), erode = integer(110), integer(110), integer(110), integer(110), integer(660), integer(111))
.C("loess_dfit", ly, lx, as.double(5.5), rep(as.double(1), 10), as.double(1), 1:1, 100000:100000, 0:0, 0:0, 1:1, 10:10, 1:1, fit = double(1))
.C("loess_dfit", ly, lx, as.double(5.5), rep(as.double(1), 10), as.double(1), 1:1, 1:1, 7:7, 0:0, 1:1, 10:10, 1:1, fit = double(1))
# bandwidth criteria, picked by name from the criterion type
.C("S_bw_ucv_bin8", 10:10, 100000:100000, as.double(0.1), integer(5), as.double(1), u = double(1))
.C("S_bw_phi6_bin8", 10:10, 5:5, as.double(0.1), integer(5), as.double(1), u = double(0))
.C("S_bw_bcv_bin8", as.integer(NA), 5:5, as.double(0.1), integer(5), as.double(1), u = double(1), NAOK = T)
# right sizes: two points in one bin, h = 1: phi4 = (2 * 3 + 3 * 2) / (2 sqrt(2 pi)) = 6 / sqrt(2 pi)
.C("S_bw_phi4_bin8", 2:2, 1:1, as.double(1), 1:1, as.double(1), u = double(1))$u
