# m[, j] taken directly (a plain matrix, one column inside it) gives what
# the general way gives (m[, j, drop = T] goes the general way), for every
# kind of matrix and column number; those that do not fit go the general way
col <- function(m, j) m[, j]
colk <- function(m) m[, 2]
gen <- function(m, j) m[, j, drop = T]
lm <- list(1, "a", T, 2)
dim(lm) <- c(2, 2)
ms <- list(matrix(1:6, 2), matrix(c(1.5, -2, 3, 4e10), 2), matrix(c(T, F, NA, T), 2),
	matrix(c("a", "b", "c", "d"), 2), matrix(as.complex(1:4) * (2 - 1i), 2),
	lm, matrix(1:3, 1), matrix(1:6, 3, dimnames = list(c("r1", "r2", "r3"), c("A", "B"))),
	matrix(1:4, 2, dimnames = list(NULL, c("A", "B"))), matrix(as.single(1:4), 2), matrix(numeric(0), 0, 2))
js <- list(1, 2L, 2.5, -1, 0, NA, 2.99, -2L)
for (m in ms) {
	print(colk(m))
	for (j in js) {
		a <- col(m, j)
		b <- gen(m, j)
		if (!identical(a, b)) { cat("differ at column", format(j), "\n"); print(a); print(b) }
	}
}
# columns past the end, by a name without dimnames, by NA of a one-row matrix
m <- matrix(1:6, 2)
col(m, 4)
gen(m, 4)
col(m, "B")
gen(m, "B")
col(matrix(1:3, 1), 2)
gen(matrix(1:3, 1), 2)
col(matrix(1:3, 1), NA)
gen(matrix(1:3, 1), NA)
col(m, 4.5)
gen(m, 4.5)
col(m, -7)
gen(m, -7)
# in a loop, with the column number a local of the frame and a constant
m <- matrix(as.double(1:20), 4)
f <- function(m) { s <- 0; for (j in 1:5) s <- s + sum(m[, j]) * j; for (k in 1:3) z <- m[, 5]; c(s, z) }
f(m)
# an empty second subscript among others, and drop = F, go the general way
m[, 2, drop = F]
m[, c(1, 3)]
m[2, ]
# a matrix of a class with a method of its own, and one without
cm <- m
class(cm) <- "cmat"
"[.cmat" <- function(x, ...) "cmat method"
colk(cm)
rm("[.cmat")
colk(unclass(cm))
# the column is a copy: changing it leaves the matrix alone
g <- function(m) { z <- m[, 1]; z[1] <- 100; c(z[1], m[1, 1]) }
g(m)
# the matrix is evaluated before the column number is read
j <- 1
mm <- matrix(1:6, 2)
gm <- function() { j <<- 3; mm }
gm()[, j]
j
