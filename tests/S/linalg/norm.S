y <- matrix(c(1, -2, 3, -4, 5, -6), 2)
norm(y)
norm(y, "1")
norm(y, "I")
norm(y, "M")
abs(norm(y, "F") - sqrt(91)) < 1e-14
norm(y, "e") == norm(y, "F")
abs(norm(y, "2") - 9.52551809156511) < 1e-13
norm(c(3, 4), "F")
norm(c(3 + 4i, 1), "M")
s <- matrix(c(1, 2, 99, 3), 2)
norm(s, uplo = "L")
norm(s, uplo = "U")
norm(s, "M", uplo = "L")
norm(s, uplo = "U", triangular = T)
norm(s, uplo = "U", triangular = T, unit = T)
norm(s, "I", uplo = "L", triangular = T)
norm(matrix(c(1, 1i, 5, 2), 2), uplo = "L")
norm(y, "Z")
norm(y, uplo = "X")
norm(y, uplo = "U")
norm(y, triangular = T)
x <- matrix(c(1, 0, 0, 1e-3), 2)
rcond(x)
rcond(x, "I")
rcond(matrix(c(1, 0, 0, 0, 1, 0, 0, 0, 1), 3))
s3 <- matrix(c(4, 2, 1, 3, 5, 2, 1, 1, 6), 3)
abs(rcond(s3) - 0.17068465254592896) < 1e-13
abs(rcond(s3, "I") - 0.1420358130466043) < 1e-13
a <- matrix(c(4, 1, 2, 1, 3, 0, 2, 0, 5), 3)
abs(rcond(a, uplo = "L") - 0.23626373626373628) < 1e-14
abs(rcond(a, uplo = "U") - 0.23626373626373628) < 1e-14
abs(rcond(a + 0i, uplo = "L") - 0.23626373626373628) < 1e-14
rcond(matrix(c(1, 0, 0, 0), 2), uplo = "U")
rcond(cbind(1, 1:3)) > 0
rcond(y, "F")
rcond(y, uplo = "L")
rcond(matrix(c(1, 0, 0, 1e-3), 2) + 0i)
rcond(matrix(c(1, 0, 0, 1e-3), 2) + 0i, "I")
norm(matrix(c(1, 2i, 99, 3), 2), uplo = "U", triangular = T)
abs(norm(matrix(c(1, 2i, 99, 3), 2), "F", uplo = "L", triangular = T, unit = T) - sqrt(6)) < 1e-15
