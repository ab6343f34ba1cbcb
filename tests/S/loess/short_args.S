# The loess routines called through .C and .Fortran with vectors shorter
# than their sizes say, and sizes that are huge, negative or NA: each is
# refused before anything is read or written.
x <- c(0.5, 1.3, 2.1, 2.9, 4.2, 5, 5.4, 6.8, 7.7, 9.1)
y <- c(0.646, 1.397, 1.563, 1.206, 0.528, 0.708, 1.027, 2.761, 3.555, 3.352)
s <- .Fortran("lowesd", 106L, iv = integer(5000), 5000L, 20000L, v = double(20000), 1L, 10L, 0.8, 2L, 200L, F)
big <- .Fortran("lowesd", 106L, iv = integer(30000), 30000L, 60000L, v = double(60000), 1L, 10000L, 0.8, 2L, 200L, F)
.Fortran("lowesd", 106L, iv = integer(100), 100000L, 2349L, v = double(2349), 2L, 100L, 0.5, 2L, 200L, F)
.Fortran("lowesb", 1.5, as.double(1:10000), as.double(rep(1, 10000)), double(1), F, iv = big$iv, 30000L, 60000L, v = big$v)
.Fortran("lowese", iv = s$iv[1:20], 5000L, 20000L, v = s$v, 1L, 1.0, f = double(1))
.Fortran("lowesf", x, y, as.double(rep(1.5, 10)), iv = s$iv, 5000L, 20000L, v = s$v, 100000L, 1.0, double(1), 0L, s = double(1))
.Fortran("lowesl", iv = s$iv[1:20], 5000L, 20000L, v = s$v, 1L, 1.0, L = double(10))
.Fortran("lowesr", y, iv = s$iv[1:20], 5000L, 20000L, v = s$v)
.Fortran("lowesc", 100000L, double(4), double(4), double(1), double(1), double(1))
.Fortran("ehg141", 5.0, 100L, -1L, 6L, 2L, 0L, integer(1), double(1), double(1))
.Fortran("ehg141", 5.0, 100L, 0L, 6L, 2L, 0L, integer(1), double(1), double(1))
.Fortran("ehg106", -1L, 5L, 3L, 1L, as.double(c(5, 3, 1, 4, 2)), 1:5, 5L)
.Fortran("ehg106", 1L, 5L, 100000L, 1L, as.double(c(5, 3, 1, 4, 2)), 1:5, 5L)
.Fortran("ehg106", 1L, 5L, 3L, 100000L, as.double(c(5, 3, 1, 4, 2)), 1:5, 5L)
.Fortran("ehg184", "values", as.double(1:3), 100000L, 1L)
.Fortran("ehg184", "values", as.double(1:3), 3L, 100000L)
.C("loess_ise", y, x, 1.0, as.double(rep(1, 10)), 0.8, 2L, 1L, 0L, 0L, 0.2, 1L, 500L, 1L, double(1), double(10))
.Fortran("ehg106", 1L, 5L, 3L, 1L, as.double(c(5, 3, 1, 4, 2)), c(1L, 2L, 100000L, 4L, 5L), 5L)
# a layout that does not fit the arrays handed with it (iv cut to 300)
.Fortran("lowesb", x, y, as.double(rep(1.5, 10)), double(10), F, iv = s$iv[1:300], 300L, 20000L, v = s$v)
# right sizes: with trL = k the formula gives delta1 = delta2 = n - trL
.Fortran("ehg141", 6.0, 100L, 2L, 6L, 2L, 0L, dk = integer(1), d1 = double(1), d2 = double(1))[c("dk", "d1", "d2")]
