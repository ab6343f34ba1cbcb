# Missing and infinite values go through the arithmetic of the products and
# of back-substitution, element by element as in "*" and "+"; the routines
# under them no longer refuse them.
x <- matrix(c(1.5, NA, 2, 3, Inf, 0.5), 2, 3)
y <- matrix(c(1, 0, 2, 0.5, -1, 2), 3, 2)
x %*% y
crossprod(x)
crossprod(t(x), y)
# Inf times 0 is NaN; -Inf plus Inf is NaN
matrix(c(Inf, 1), 1, 2) %*% c(0, 1)
c(Inf, -Inf) %*% c(1, 1)
crossprod(c(NaN, 1), c(2, 3))
is.na(matrix(c(1, NaN, 2, 3), 2, 2) %*% matrix(c(1, 0, 0, 1), 2, 2))
r <- matrix(c(2, 0, 1, 4), 2, 2)
backsolve(r, c(NA, 8))
backsolve(r, c(8, Inf))
backsolve(matrix(c(NaN, 0, 1, 4), 2, 2), c(1, 8))
# complex operands
z <- matrix(c(1+1i, NA, 2, 1i), 2, 2)
z %*% c(1, 1i)
crossprod(c(NA, 1), c(1i, 2))
# the finite cases are unchanged
matrix(1:6, 2, 3) %*% matrix(c(1, 0, 2, 0.5, -1, 2), 3, 2)
