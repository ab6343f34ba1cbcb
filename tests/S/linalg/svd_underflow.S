# Values below the normal range inside svd().  A block of subnormal numbers
# beside 1, which svd() does not rescale (its largest element is 1): the
# norms of the reduction lost digits there and the sweeps never met the
# negligibility tests, so svd() stopped with "svd: the iteration did not
# converge".  The block [3 2; 1 5] 2^-1030 has the singular values
# sqrt((39 +- sqrt(845)) / 2) 2^-1030.
x <- matrix(0, 3, 3)
x[1, 1] <- 1
x[2:3, 2:3] <- matrix(c(3, 1, 2, 5), 2) * 2^-1030
z <- svd(x)
z$d[1] == 1
abs(z$d[2:3] / 2^-1030 - sqrt((39 + c(1, -1) * sqrt(845)) / 2)) < 1e-12
max(abs(crossprod(z$u) - matrix(c(1, 0, 0, 0, 1, 0, 0, 0, 1), 3))) < 1e-15
max(abs(crossprod(z$v) - matrix(c(1, 0, 0, 0, 1, 0, 0, 0, 1), 3))) < 1e-15
max(abs(z$u %*% (z$d * t(z$v)) - x)) < 1e-300
# The same block alone is rescaled first and was right before; both agree.
all(abs(svd(x[2:3, 2:3])$d - z$d[2:3]) < 1e-12 * z$d[2])
# Complex: the block times 1 + 2i has singular values sqrt(5) times those.
zc <- svd(x * (1 + 2i))
abs(zc$d[2:3] / 2^-1030 / sqrt(5) - sqrt((39 + c(1, -1) * sqrt(845)) / 2)) < 1e-12
# A rank-one 60 by 60 matrix of small integers: the rounding errors left
# below the first row shrink by about eps a Householder step and fall below
# the normal range long before the 60th (svd() stopped with "svd: the
# iteration did not converge").  Its one singular value is |a| |b|.
a <- (1:60 * 7) %% 11 - 5
b <- (1:60 * 5) %% 9 - 4
z <- svd(matrix(a, 60) %*% matrix(b, 1))
abs(z$d[1] / sqrt(sum(a^2) * sum(b^2)) - 1) < 1e-14
max(z$d[-1]) < 1e-13 * z$d[1]
i60 <- matrix(0, 60, 60)
i60[1:60 + 60 * (0:59)] <- 1
max(abs(crossprod(z$u) - i60)) < 1e-13
max(abs(crossprod(z$v) - i60)) < 1e-13
max(abs(z$u %*% (z$d * t(z$v)) - matrix(a, 60) %*% matrix(b, 1))) < 1e-13 * z$d[1]
