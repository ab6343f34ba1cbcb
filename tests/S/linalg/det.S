b <- matrix(c(0, 3, 3, 0), 2)
det(b)
z <- determinant(b)
names(z)
z[["sign"]]
attr(z[["modulus"]], "logarithm")
all(abs(z[["modulus"]] - log(9)) < 1e-14)
determinant(b, logarithm = F)[["sign"]]
det(matrix(c(1, 2, 3, 4), 2))
d <- matrix(c(2, 0, 5, 1, -1, 2, 3, 4, 1), 3)
abs(det(d) - 17) < 1e-13
determinant(d)[["sign"]]
det(matrix(c(0, 1, 0, 1, 0, 0, 0, 0, 1), 3))
det(matrix(c(2, 1, 1, 1), 2))
det(matrix(c(1, 2, 2, 4), 2))
det(matrix(c(1, 2, 3, 2, 4, 6, 1, 0, 1), 3))
z <- determinant(matrix(c(1, 1, 1, 1), 2))
z[["sign"]]
all(z[["modulus"]] == -Inf)
det(-3)
i2 <- matrix(0, 200, 200)
i2[(0:199) * 201 + 1] <- 2
det(i2)
all(abs(determinant(i2)[["modulus"]] - 138.62943611198907) < 1e-10)
i2[1] <- -2
determinant(i2)[["sign"]]
det(matrix(c(1, 1i, 2, 2), 2))
det(matrix(c(2, 1i, -1i, 2), 2))
h <- matrix(c(2, 1i, 0, -1i, 3, 1 - 1i, 0, 1 + 1i, 1), 3)
abs(det(h) - 1) < 1e-14
det(matrix(1:6, 2))
det(c(1, Inf, 0, 1))
determinant(list(1))
