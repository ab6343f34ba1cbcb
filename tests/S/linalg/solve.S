s <- matrix(c(4, 2, 1, 3, 5, 2, 1, 1, 6), 3)
x <- solve(s, c(1, 2, 3))
max(abs(x - c(-0.128205128205128, 0.371794871794872, 0.397435897435897))) < 1e-14
max(abs(s %*% x - c(1, 2, 3))) < 1e-14
si <- solve(s)
dim(si)
max(abs(si - c(0.358974358974359, -0.141025641025641, -0.012820512820513, -0.205128205128205, 0.294871794871795, -0.064102564102564, -0.025641025641026, -0.025641025641026, 0.179487179487179))) < 1e-14
all(s == c(4, 2, 1, 3, 5, 2, 1, 1, 6))
dim(solve(s, cbind(c(1, 2, 3), c(0, 1, 0))))
round(solve(matrix(c(2, 1, 1, 1), 2)), 12)
solve(2, 6)
solve(matrix(c(1i, 0, 0, 2), 2), c(1, 2))
x <- cbind(1, 1:3)
round(solve(x, c(1, 2, 2)), 12)
max(abs(solve(x) - c(1.333333333333334, -0.5, 0.333333333333334, 0, -0.666666666666667, 0.5))) < 1e-14
xc <- matrix(c(1, 0, 1, 1i, 1, 0), 3)
max(abs(solve(xc) - c(1/3, -1i/3, -1i/3, 2/3, 2/3, 1i/3))) < 1e-14
solve(matrix(c(1, 2, 3, 4, 5, 6), 2), c(1, 2))
solve(matrix(c(1, 2, 3, 4, 5, 6), 2))
solve(matrix(c(1, 2, 2, 4), 2))
solve(matrix(c(1, 0, 0, 1e-10), 2), c(1, 1))[2]
solve(matrix(c(1, 0, 0, 1e-10), 2), c(1, 1), tol = 1e-8)
solve(s, 1:2)
solve(s, c(1, NA, 3))
solve("s")
solve(s, 1:3, tol = "a")
u <- matrix(c(2, 0, 0, 1, 4, 0, 3, 1, 5), 3)
solve(u, c(1, 2, 3))
solve(u)
solve(t(u), c(2, 1, 3))
solve(matrix(c(1, 0, 2, 0), 2), c(1, 1), tol = -1)
a <- matrix(c(4, 1, 2, 1, 3, 0, 2, 0, 5), 3)
max(abs(solve(a, c(1, 2, 3)) - c(-0.302325581395349, 0.767441860465116, 0.720930232558140))) < 1e-14
max(abs(a %*% solve(a) - c(1, 0, 0, 0, 1, 0, 0, 0, 1))) < 1e-14
solve(matrix(c(0, 3, 3, 0), 2), c(3, 6))
h <- matrix(c(2, 1i, 0, -1i, 3, 1 - 1i, 0, 1 + 1i, 1), 3)
max(abs(h %*% solve(h) - c(1, 0, 0, 0, 1, 0, 0, 0, 1))) < 1e-14
solve(1 + 1i, 2)
solve(matrix(c(1, 1i, 1i, 1), 2), c(1, 0))
.Fortran("dsolqr", "T", as.double(-1), as.integer(2), as.integer(3), as.integer(2), as.double(1:6), as.integer(2), as.integer(1), double(3), as.integer(3), integer(3), double(2), double(200), as.integer(200), integer(3), info = as.integer(2))[["info"]]
.Fortran("zsolqr", "C", as.double(-1), as.integer(2), as.integer(3), as.integer(2), 1:6 + 0i, as.integer(2), as.integer(1), complex(3), as.integer(3), integer(3), complex(2), complex(200), as.integer(200), double(6), info = as.integer(0))[["info"]]
