# Mistyped arguments to leaps are reported against the call typed.
m <- matrix(c(4.2, 1.5, 3.3, 8.1, 2.7, 6.4, 5, 9.9, 7.3, 0.6, 3.8, 2.2, 6.6, 1.1, 5.7,
	4.9, 8.8, 7.7, 0.9, 9.1, 2.1, 0.4, 1.9, 5.2, 1.3, 3.9, 3.1, 6.5, 4.4, 0.2), 10, 3)
y <- c(1.1, 2.3, 0.7, 4.4, 3.2, 1.9, 5.1, 2.8, 3.6, 0.5)
leaps(sum, y)
leaps(y ~ m, y)
leaps(quote(m), y)
leaps(m, sum)
leaps(matrix(NA, 10, 3), y)
leaps(m, c(y[-1], NA))
leaps(m, y, method = sum)
leaps(m, y, method = y ~ m)
leaps(m, y, method = list(1, "b"))
leaps(m, y, method = list(a = NULL))
