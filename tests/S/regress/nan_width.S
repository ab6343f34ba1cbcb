c(1, NaN)
c(a = 1, b = NA, c = NaN)
matrix(c(1, NaN, 2, 3), 1, 4)
c(-1.5, NaN, NA)
