# Classical routines called through .C and .Fortran with vectors shorter
# than their sizes say, and sizes that are huge, negative or NA: each is
# refused before anything is read or written.
x <- as.double(c(0, 3, 6, 0, 4, 8))
.Fortran("ddistca", x, 100000:100000, 2:2, r = double(3), 1:1, NAOK = T, specialsok = T)
.Fortran("ddistca", x, 3:3, 2:2, r = double(1), 1:1, NAOK = T, specialsok = T)
.C("S_colSS_NA", 100000:100000, 2:2, x, r = double(2), 1:1, F, NAOK = T, specialsok = T)
.C("S_rowSS_NA", 3:3, 2:2, x[1], r = double(3), 1:1, F, NAOK = T, specialsok = T)
.C("S_colSS_NA_weights", 3:3, 2:2, x, 100000:100000, as.double(1:3), r = double(2), T, F, NAOK = T, specialsok = T)
.Fortran("mstree", 2:2, 3:3, as.single(1:2), single(8), link = integer(15), order = integer(6), xy = single(6))
.Fortran("discr", as.single(1:6), 3:3, 2:2, c(2:2, 5:5), 2:2, v = single(4), coef = single(4), sv = single(2))
.Fortran("cormts", as.single(1:2), 3:3, 2:2, as.single(1:6), 2:2, as.single(0.1), r = single(4), NAOK = T)
.Fortran("corvar", as.single(1:6), 3:3, 2:2, as.single(1:6), 2:2, T, r = single(1), NAOK = T)
.Fortran("spline", as.single(1:4), as.single(1:4), 4:4, single(4), single(4), as.single(0), F, as.single(1), as.single(4), 10:10, x = single(5), y = single(5), n = 100000:100000)
.Fortran("idsfft", 1:1, 3:3, 100000:100000, as.single(1:5), as.single(c(2, 5, 1, 4, 3)), as.single(1:5), 2:2, 2:2, as.single(c(2, 3)), as.single(c(2, 3)), zo = single(4), integer(200), single(25), 1:1, NAOK = T)
# right sizes: the distances of the 3-4-5 points by hand
.Fortran("ddistca", x, 3:3, 2:2, r = double(3), 1:1, NAOK = T, specialsok = T)$r
# smoothers, fits and displays
.Fortran("lowess8", as.double(1:5), as.double(1:5), 100000:100000, as.double(0.6), 3:3, as.double(0), ys = double(5), double(5), double(5))
.Fortran("twoway8", r = as.double(1:6), 3:3, 2:2, row = double(3), col = double(1), a = double(1), as.double(0.5), as.double(1e-4), 10:10, iter = integer(1), double(1), double(3), NAOK = T)
.Fortran("fitden8", as.double(1:5), 5:5, 1:1, as.double(1), as.double(0), as.double(6), 100000:100000, y = double(50))
.Fortran("l1fit", as.single(1:6), 3:3, 3:3, 2:2, as.single(1:3), coef = single(1), resid = single(3), 1:1, sad = single(1), rank = integer(1), code = integer(1))
.Fortran("rbiwt", as.single(1:5), as.single(1:5), 100000:100000, a = single(1), b = single(1), s = single(1), w = single(5), as.single(0), as.single(0), as.single(6), 10:10, as.single(1e-4))
.Fortran("napsak", as.single(1:4), 4:4, as.single(5), 2:2, dist = single(2), integer(4), nf = integer(1), m = logical(1))
.Fortran("stems", as.single(1:3), 100000:100000, 1:1, 10:10, 80:80, 1:1, as.single(1), 0:0, 0:0, 0:0, 0:0, as.single(1.5), 0:0, 1:1)
.Fortran("loglin8", as.double(1:4), 2:2, as.integer(c(2, 2)), as.integer(c(1, 0, 2, 0, 0, 0)), fit = double(1), as.double(0.1), 10:10, dev = double(1), nlast = integer(1))
.Fortran("sabl", as.single(1:48), 1:1, 1:1, 12:12, 4:4, 48:48, 12:12, nrev = integer(1), as.single(1), 1:1, 0:0, 0:0, 0:0, rev = 0:0, power = single(1), tstat = single(1), single(48), single(48), trend = single(48), calc = single(60), seas = single(48), irreg = single(48), adj = single(48), wt = single(48), revs = single(60))
.Fortran("swallocate", as.double(1:15), as.double(rep(1, 5)), 5:5, 2:2, 2:2, 3:3, 1:1, 1e-7, as.double(2), as.double(2), 4:4, 0:0, double(10), integer(31), rss = double(4), which = integer(8), code = integer(4), f = double(4), ier = integer(1))
# exhaustive search with a negative number of forced columns
.Fortran("swallocate", as.double(c(1, 2, 3, 2, 1, 5, 3, 5, 2, 4, 3, 8, 5, 6, 4)), as.double(rep(1, 5)), 5:5, 2:2, 2:2, 3:3, 1:1, 1e-7, as.double(2), as.double(2), 1:1, -1:-1, double(76), integer(31), rss = double(6), which = integer(12), code = integer(6), f = double(6), ier = integer(1))
.Fortran("leaps", as.single(1:9), 3:3, 4:4, 10:10, 3:3, 2:2, as.single(1e-6), codes = integer(6), crit = single(6), sizes = integer(6), nout = integer(1), single(1), integer(1))
# right sizes: orthonormal columns with X'y = (3, 2, 1) and y'y = 20: the
# best subsets by R^2 are {1} (9/20), {1, 2} (13/20) and {1, 2, 3} (14/20),
# coded 4, 6 and 7, in percent 45, 65 and 70
a <- matrix(c(1, 0, 0, 3, 0, 1, 0, 2, 0, 0, 1, 1, 3, 2, 1, 20), 4)
z <- .Fortran("leaps", as.single(a), 3:3, 4:4, 10:10, 1:1, 1:1, as.single(1e-6), codes = integer(3), crit = single(3), sizes = integer(3), nout = integer(1), single(1), integer(1))
z[c("codes", "crit", "sizes", "nout")]
# row and column sums, and the resistant smoothers
.C("S_rowSums_long_NA", 100000:100000, 2:2, 1:6, r = integer(2), F)
.C("S_colSums_long_NA", 3:3, 2:2, 1:6, r = integer(1), F)
.C("S_rowSums_NA", 3:3, as.integer(NA), as.double(1:6), r = double(3), F, F, NAOK = T, specialsok = T)
.C("S_colSums_NA", 3:3, 2:2, as.double(1:5), r = double(2), F, F, NAOK = T, specialsok = T)
.Fortran("x43s2h8", as.double(1:10), y = double(10), 100000:100000)
.Fortran("x43tw8", as.double(1:10), y = double(3), 10:10)
.C("S_rowMins_double", 100000:100000, 2:2, as.double(1:4), r = double(2), NAOK = T, specialsok = T)
.C("S_colRanges_integer", 2:2, 2:2, 1:4, r = integer(2), NAOK = T, specialsok = T)
.C("S_rowMaxs_single", 2:2, as.integer(NA), as.single(1:4), r = single(2), NAOK = T, specialsok = T)
.C("S_numberMissing_DOUBLE", n = 100000:100000, as.double(1:3))
.C("S_notSorted_character", 3:3, c("a", "b"), T, F, r = integer(1))
.C("S_colSums_long", 2:2, 100000:100000, 1:4, r = integer(2))
# right sizes: one NA and one NaN among three values
.C("S_numberMissing_DOUBLE", n = 3:3, c(1, NA, NaN), NAOK = T, specialsok = T)$n
# right sizes: the column ranges of [4 2; 3 1] are 3..4 and 1..2
.C("S_colRanges_integer", 2:2, 2:2, 4:1, r = integer(4), NAOK = T, specialsok = T)$r
# right sizes: the row sums of the 2 by 3 matrix of 1:6 are 1+3+5 and 2+4+6
.C("S_rowSums_long_NA", 2:2, 3:3, 1:6, r = integer(2), F)$r
