# Column and row sums, means and variances from S, with missing values.
x <- matrix(c(1, 2, NA, 4, 5, NaN, 7, 8, 1, 2, 3, 4), 4)
.C("S_colSums_NA", 4:4, 3:3, x, r = double(3), F, F, NAOK = T, specialsok = T)$r
.C("S_colSums_NA", 4:4, 3:3, x, r = double(3), T, T, NAOK = T, specialsok = T)$r
.C("S_colSums_NA", 0:0, 2:2, double(0), r = double(2), T, F)$r
y <- matrix(c(1, 2, 3, Inf, -Inf, 1), 3)
.C("S_colSums_NA", 3:3, 2:2, y, r = double(2), F, F, specialsok = T)$r
.C("S_colSums_NA_weights", 4:4, 3:3, x, 3:3, c(1., 2., 3.), r = double(3), T, T, NAOK = T, specialsok = T)
cat("after\n")
.C("S_colSums_NA_weights", 4:4, 1:1, 1:4 + 0.0, 4:4, c(1, NaN, 1, 1), r = double(1), T, T, NAOK = T, specialsok = T)
cat("after\n")
.C("S_colSums_long", 2:2, 1:1, c(4611686018427387904L, 4611686018427387904L), r = integer(1))$r
colSums(x)
colSums(x, na.rm = T)
rowMeans(x, na.rm = T)
colSums(matrix(1:6, 2))
colVars(matrix(c(1, 2, 3, 4, 2, 4, 6, 8), 4))
rowVars(matrix(c(1, 2, 3, 4, 2, 4, 6, 8), 4))
colVars(matrix(c(1, 2, 3, 4), 4), weights = c(1, 2, 3, 4))
# Integer matrices keep integer sums and extremes: 2^53 + 1 is exact only so.
m <- matrix(c(9007199254740992L, 1L, 2L, 3L), 2)
colSums(m) - 9007199254740992L
storage.mode(rowSums(m))
storage.mode(colMaxs(m))
colMaxs(m) - 9007199254740992L
