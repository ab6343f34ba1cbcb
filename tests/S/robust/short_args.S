# Robust fits called through .C and .Fortran with vectors shorter than their
# sizes say, and sizes that are huge, negative or NA: each is refused before
# anything is read or written.
.C("S_fastmcd", double(3), 11:11, 2:2, 6:6, 1:1, double(4), double(2), integer(6), double(1), integer(11), code = 0:0, double(10), count = integer(1), double(4), 11:11)
.C("S_fastmcd", double(22), 11:11, 2:2, 6:6, 1:1, double(4), double(2), integer(1), double(1), integer(11), code = 0:0, double(10), count = integer(1), double(4), 11:11)
.C("S_fastmcd", double(22), as.integer(NA), 2:2, 6:6, 1:1, double(4), double(2), integer(6), double(1), integer(11), code = 0:0, double(10), count = integer(1), double(4), 11:11, NAOK = T)
.Fortran("ltsreg", double(20), double(10), 100000:100000, 2:2, 5:5, as.double(0.5), 1:1, 1:1, its = integer(50), 10:10, obj = double(5), nsub = integer(5), 0:0, 0:0, integer(10), double(10), as.double(1:5 / 5), double(20), double(10), integer(2), double(2), double(10), double(2), double(4), 0:0, integer(20), 6:6)
.Fortran("mvegen", double(20), 10:10, 2:2, 5:5, as.double(0.5), 1:1, 1:1, pop = integer(1), 4:4, obj = double(5), size = integer(5), 0:0, integer(4), as.double(1:5 / 5), 6:6, double(4), double(2), double(4), as.double(1e-10), double(2), double(10), double(8), integer(8), neval = integer(1), nsing = integer(1))
