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

# weighted and inner-product forms, the trimmed correlations and the partial sort
.C("S_Var1_NA_weights", 100000:100000, 2:2, x, 1:1, c(0.5, 0.25, 0.25), 0:0, integer(2), integer(4), double(4), double(4))
.C("S_Var2_NA_weights", 3:3, 1:1, x[1:3], as.integer(NA), x[4:6], 1:1, c(0.5, 0.25, 0.25), 0:0, integer(1), integer(1), integer(1), double(1), double(1), NAOK = T)
.C("S_cov_inner_prod", x, 3:3, 100000:100000, r = double(4))
.C("S_cov_inner_prod", as.double(1:900), 3:3, 300:300, r = double(1))
.Fortran("dcorssd", as.double(1:3), as.double(1:3), 100000:100000, 0.1, double(6))
.Fortran("dcormts1", x, 100000:100000, 2:2, 0.1, r = double(4), double(6))
.Fortran("dcormts2", x[1:3], 3:3, 1:1, x[4:6], as.integer(NA), 0.1, r = double(1), double(6), NAOK = T)
.Fortran("dpsort", as.double(3:1), 100000:100000, 1:1, 1:1)
# right sizes: untrimmed, the correlation of (1, 2, 3) and (4, 5, 7) is
# Pearson's, 0.9819805060619659
r <- .Fortran("dcormts1", x, 3:3, 2:2, as.double(0), r = double(4), double(6))$r
max(abs(r - c(1, 0.9819805060619659, 0.9819805060619659, 1))) < 1e-14

# the pairwise counts of present values and the mean sweeps
y <- as.double(c(1, NA, 3, 4, 5, 6))
w <- c(0.5, 0.25, 0.25)
.C("S_PairwiseNotmissing1_NA", 3:3, 2:2, y, integer(2), integer(3), NAOK = T)
.C("S_PairwiseNotmissing1_NA", 40000:40000, 2:2, y, integer(2), integer(4), NAOK = T)
.C("S_PairwiseNotmissing2_NA", 3:3, 1:1, y[1:3], 2:2, y[4:6], integer(1), integer(2), integer(2), NAOK = T)
.C("S_PairwiseNotmissing1_NA_weights", 3:3, 2:2, y, w[1:2], integer(2), integer(4), double(4), NAOK = T)
.C("S_PairwiseNotmissing1_NA_weights", 3:3, 2:2, y, w, integer(2), integer(4), double(1), NAOK = T)
.C("S_PairwiseNotmissing2_NA_weights", 3:3, 1:1, y[1:3], 1:1, y[4:6], w[1:2], integer(1), integer(1), integer(1), double(1), NAOK = T)
.C("S_PairwiseNotmissing2_NA_weights", 3:3, 1:1, y[1:3], as.integer(NA), y[4:6], w, integer(1), integer(1), integer(1), double(1), NAOK = T)
.C("S_SweepMeans", 3:3, 2:2, x[1:5])
.C("S_SweepMeans_NA", 3:3, 2:2, y, integer(1), NAOK = T)
.C("S_SweepMeans_weights", 3:3, 2:2, x, w[1:2])
.C("S_SweepMeans_NA_weights", -1:-1, 2:2, y, w, integer(2), NAOK = T)
# right sizes: column (1, NA, 3) has 2 values, (4, 5, 6) 3, both 2 rows
# with weights 0.5 + 0.25; the sweep leaves the deviations from 2 and 5
z <- .C("S_PairwiseNotmissing1_NA_weights", 3:3, 2:2, y, w, c = integer(2), pc = integer(4), pw = double(4), NAOK = T)
unlist(z[c("c", "pc", "pw")])
z <- .C("S_PairwiseNotmissing2_NA_weights", 3:3, 1:1, y[1:3], 1:1, y[4:6], w, xc = integer(1), yc = integer(1), pc = integer(1), pw = double(1), NAOK = T)
unlist(z[c("xc", "yc", "pc", "pw")])
.C("S_SweepMeans", 3:3, 2:2, r = as.double(1:6))$r
