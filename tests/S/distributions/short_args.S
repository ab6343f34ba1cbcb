# Distribution routines called through .C and .Fortran with vectors
# shorter than their sizes say, and sizes that are huge, negative or NA:
# each is refused before anything is read or written.
.C("mw", 3:3, 4:4, double(2), 0:0, 12:12)
.Fortran("tovanshapiro", as.double(1:3), 100000:100000, double(1), 50000:50000, double(1), double(1), 0:0)
.Fortran("tovanshapiro", as.double(1:6), 6:6, double(1), 3:3, double(1), double(1), 0:0)
.Fortran("ks2exact", 3:3, 100000:100000, as.double(0.5), double(4), double(1))
.Fortran("dfishexact", as.integer(c(3, 1, 1, 3)), 2:2, 2:2, double(1), 0:0, 100000:100000, 100:100, 0:0, integer(4), integer(4), integer(200), integer(200), double(200), 0:0)
.Fortran("dfishexact", as.integer(c(3, 1, 1)), 2:2, 2:2, double(1), 0:0, 2:2, 100:100, 0:0, integer(4), integer(4), integer(200), integer(200), double(200), 0:0)
.C("psignrank", 10:10, double(5))
.C("psignrank", as.integer(NA), double(5), NAOK = T)
# right sizes: the signed-rank sums of n = 3 take 0..6 with counts 1 1 1 2 1 1 1
# of 8, so the distribution function is 1 2 3 5 6 7 8 eighths
.C("psignrank", 3:3, double(7))[[2]]
