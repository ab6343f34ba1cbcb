# Positions far past the end of a named vector read NA with the empty name,
# as a position just past the end does; names are not grown to reach them.
x <- c(a = 1, b = 2, c = 3)
for(p in list(4, 1e10, 2^31, 1e18, c(2, 2^40, 1))) print(x[p])
x[c(T, F, T, F, T)]
# Out-of-range rows and columns are named with their full value.
m <- matrix(1:12, 3, 4)
m[4, 1]
m[2^31, 1]
m[1e18, 1]
m[1, 2^35]
# Extents of matrix and array are whole numbers (taken as dim<- takes
# them); NA or several numbers for one extent are refused; no data fill
# the cells with NA.
dim(matrix(1:6, 2.5))
dim(matrix(1:6, 2, 2.9))
dim(matrix(1:6, ncol = 3.7))
matrix(1:6, NA)
matrix(1:6, ncol = NA)
matrix(1:6, c(2, 3))
matrix(1:6, "2")
matrix(double(0), 2, 2)
matrix(as.character(NULL), 1, 2)
array(1:3, c(2, 1.5))
array(1:3, c(2, NA))
array(1:3, NULL)
array(double(0), c(2, 2))
# aperm keeps NA, NaN and Inf, and permutes character and complex arrays.
aperm(matrix(c(T, F, NA, T), 2))
aperm(matrix(c(1.5, NA, NaN, Inf, -Inf, 0), 2))
a <- array(c("a", "b", "c", "d", "e", "f"), c(1, 2, 3))
b <- aperm(a, c(3, 1, 2))
dim(b)
b[1:6]
z <- array((1:24) * 1i, 2:4)
y <- aperm(z)
dim(y)
Im(y)
aperm(array(c(NA, 1, NA, 2, 3, NA), c(3, 2)))
# A named list read past its end gets NULL components with empty names.
l <- list(1, 2)
names(l) <- c("p", "q")
l[1e18]
l[c(2, 2^40)]
# The most negative integer excludes nothing.
(1:3)[-2^63]
# Lists are recycled into the cells of a matrix or array by position.
m <- matrix(list(1, "a", T, NULL), 2)
dim(m)
m[[1, 2]]
matrix(list(1, "a"), 2, 2, byrow = T)[[1, 2]]
a <- array(list(1, 2, 3), c(3, 2))
a[[3, 2]]
aperm(a)[[2, 3]]
matrix(list(), 2, 1)
# structure() sets dim before dimnames whichever comes first.
x <- structure(1:4, dimnames = list(c("a", "b"), NULL), dim = c(2, 2))
x["b", 2]
dim(x)
dimnames(structure(1:4, .Dimnames = list(NULL, c("p", "q")), foo = 1, .Dim = c(2, 2)))[[2]]
attr(structure(1:4, .Dimnames = list(NULL, c("p", "q")), foo = 1, .Dim = c(2, 2)), "foo")
