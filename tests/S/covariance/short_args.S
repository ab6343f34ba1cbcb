# The covariance routines called through .C and .Fortran with vectors
# shorter than their sizes say, and sizes that are huge, negative or NA:
# each is refused before anything is read or written.
x <- as.double(c(1, 2, 3, 4, 5, 7))
I2 <- as.double(c(1, 0, 0, 1))
.C("S_Var1_NA", 3:3, 2:2, x, 0:0, integer(2), integer(4), double(1), NAOK = T, specialsok = T)
.C("S_Var1_NA", 40000:40000, 2:2, x, 0:0, integer(2), integer(4), double(4), NAOK = T, specialsok = T)
.C("S_Var1_NA", 3:3, 2:2, x[0], 0:0, integer(2), integer(4), double(4), NAOK = T, specialsok = T)
.C("S_Var1_NA", -2:-2, 2:2, x, 0:0, integer(2), integer(4), double(4), NAOK = T, specialsok = T)
.C("S_Var1_NA", as.integer(NA), 2:2, x, 0:0, integer(2), integer(4), double(4), NAOK = T, specialsok = T)
.C("S_Var1_NA", 3:3, 2:2, x, integer(0), integer(2), integer(4), double(4), NAOK = T, specialsok = T)
.C("S_Var2_NA", 3:3, 1:1, x[1:3], 2:2, x[0], 0:0, integer(1), integer(2), integer(2), double(2), NAOK = T, specialsok = T)
.C("S_Var2_NA", 3:3, 1:1, x[1:3], 1:1, x[4:6], 0:0, integer(1), integer(1), integer(1), double(0), NAOK = T, specialsok = T)
.Fortran("mahala", x[1], double(2), I2, 3:3, 2:2, integer(3), double(2), d = double(3), NAOK = T)
.Fortran("mahala", x, double(2), I2, 100000:100000, 2:2, integer(3), double(2), d = double(3), NAOK = T)
.Fortran("mahala", x, double(2), as.double(1), 3:3, 2:2, integer(3), double(2), d = double(3), NAOK = T)
# right sizes: centred cross products and squared distances by hand
z <- .C("S_Var1_NA", 3:3, 2:2, x, 0:0, integer(2), integer(4), r = double(4), NAOK = T, specialsok = T)
max(abs(z$r - c(2, 3, 3, 14/3))) < 1e-14
d <- .Fortran("mahala", x, as.double(c(2, 16/3)), I2, 3:3, 2:2, integer(3), double(2), d = double(3), NAOK = T)$d
max(abs(d - c(25/9, 1/9, 34/9))) < 1e-14
