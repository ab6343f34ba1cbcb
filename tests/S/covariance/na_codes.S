# Centred cross-products under the missing-value codes, their counts,
# weights and error messages, through the S functions and the routines.
var(cbind(1:5, 2 * (1:5)))
# na.method "fail" with values missing: the error is the function's own
var(c(1, NA, 3), na.method = "fail")
cor(cbind(c(1, NA, 3), c(NaN, 1, 2)))
var(1:3, c(1, NA, 3))
cat("after\n")
z <- .C("S_Var1_NA", 3:3, 1:1, as.double(1:3), nacode = 4:4, integer(1), integer(1), double(1))
z <- .C("S_Var2_NA", 3:3, 1:1, c(1., 2., 3.), 1:1, c(1., 2., 3.), nacode = -1:-1, integer(1), integer(1), integer(1), double(1))
z <- .C("S_Var1_NA_weights", 2:2, 1:1, c(1., NA), 1:1, c(0.5, 0.5), nacode = 1:1, integer(1), integer(1), double(1), double(1), NAOK = T)
z <- .C("S_Var2_NA_weights", 2:2, 1:1, c(1., NA), 1:1, c(NA, 2.), 1:1, c(0.5, 0.5), nacode = 1:1, integer(1), integer(1), integer(1), double(1), double(1), NAOK = T)
z <- .C("S_Var2_NA_weights", 2:2, 1:1, c(1., NA), 1:1, c(NA, 2.), 0:0, c(0.5, 0.5), nacode = 1:1, integer(1), integer(1), integer(1), double(1), double(1), NAOK = T)
cat("after\n")
# Codes 1 to 3 with nothing missing proceed as code 0 and write 0 back.
for(code in 1:3) print(.C("S_Var1_NA", 3:3, 1:1, as.double(c(1, 2, 4)), nacode = code, counts = integer(1), integer(1), r = double(1))[c("nacode", "counts", "r")])
# Code 2: a variable with a missing value gives NA (its missing value was
# NA) or NaN (another NaN) in its whole row and column.
z <- .C("S_Var1_NA", 3:3, 3:3, c(1, NA, 3, 1, 2, 4, NaN, 1, 2), nacode = 2:2, counts = integer(3), integer(9), r = double(9), NAOK = T, specialsok = T)
z$nacode
z$counts
matrix(z$r, 3)
is.nan(z$r)
# Code 3: pairwise counts; sums over the pairs present, each variable
# centred by its own mean; an all-missing variable gives NA; columns 2
# and 5 share their missing rows.
x <- cbind(c(1, NA, 3, 4), c(2, 5, NA, 0), c(NA, 1, NA, 2), NA, c(7, 1, NA, 2))
z <- .C("S_Var1_NA", 4:4, 5:5, as.double(x), nacode = 3:3, counts = integer(5), pairs = integer(25), r = double(25), NAOK = T)
z$counts
matrix(z$pairs, 5)
round(matrix(z$r, 5), 10)
# Infinite values are not missing: their column becomes NaN unmarked.
z <- .C("S_Var1_NA", 3:3, 2:2, as.double(c(1, Inf, -Inf, 1, 2, 4)), nacode = 2:2, counts = integer(2), integer(4), r = double(4), specialsok = T)
z$nacode
z$counts
z$r
# Weights summing to 1: sum of w x x' less the product of the sums of w x.
z <- .C("S_Var1_NA_weights", 3:3, 2:2, as.double(c(1, 2, 4, 0, 1, 3)), 1:1, c(0.5, 0.25, 0.25), nacode = 0:0, integer(2), integer(4), double(4), r = double(4))
z$r
# Pairwise weights: 1 less the weight of the rows where either is missing.
z <- .C("S_Var1_NA_weights", 3:3, 2:2, c(1., NA, 4., 0., 1., NA), 1:1, c(0.5, 0.25, 0.25), nacode = 3:3, counts = integer(2), pairs = integer(4), pw = double(4), r = double(4), NAOK = T)
z$counts
z$pairs
z$pw
# No rows: every sum is 0 and the code becomes 0.
z <- .C("S_Var1_NA", 0:0, 2:2, double(0), nacode = 2:2, counts = integer(2), integer(4), r = double(4))
z$nacode
z$r
# The plain cross-products.
.C("S_cov_inner_prod", as.double(1:6), 3:3, 2:2, r = double(4))$r
# Two matrices: code 2 marks the rows of x variables and the columns of y
# variables with missing values; code 3 counts the pairs.
x <- cbind(as.double(c(1, NA, 3, 4)), as.double(c(2, 5, 1, 0)))
y <- cbind(as.double(c(NaN, 1, 2, 2)), as.double(c(3, 1, 4, 1)), as.double(c(NA, NA, NA, NA)))
z <- .C("S_Var2_NA", 4:4, 2:2, x, 3:3, y, nacode = 2:2, xc = integer(2), yc = integer(3), integer(6), r = double(6), NAOK = T, specialsok = T)
z$xc
z$yc
matrix(z$r, 2)
is.nan(z$r)
z <- .C("S_Var2_NA", 4:4, 2:2, x, 3:3, y, nacode = 3:3, xc = integer(2), yc = integer(3), pairs = integer(6), r = double(6), NAOK = T, specialsok = T)
matrix(z$pairs, 2)
round(matrix(z$r, 2), 10)
# Weighted, two matrices: sum of w x y' less the product of the sums.
z <- .C("S_Var2_NA_weights", 3:3, 1:1, as.double(c(1, 2, 4)), 2:2, as.double(c(0, 1, 3, 2, 2, 6)), 1:1, c(0.5, 0.25, 0.25), nacode = 0:0, integer(1), integer(2), integer(2), double(2), r = double(2))
z$r
var(x, y[, 2], na.method = "available")
# No rows: nothing to measure, and no pair of rows in common
var(matrix(0, 0, 2))
var(cbind(c(1, NA, 3, NA), c(NA, 2, NA, 4)), na.method = "available")
