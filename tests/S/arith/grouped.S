x <- c(3, 1, 2, 5)
g <- c(1, 2, 1, 2)
igroupMaxs(x, g)
igroupMins(x, g)
igroupSums(x, g)
igroupMeans(x, g)
igroupMaxs(x, g, ngroups = 3)
igroupSums(c(2, 4), c(1, 1), weights = c(1, 3))
igroupMeans(c(2, 4), c(1, 1), weights = c(1, 3))
igroupAnys(c(T, NA, F, NA), c(1, 1, 2, 2))
igroupSums(x)
n <- 4611686018427387904:4611686018427387904
n + n
m <- (-4611686018427387904:-4611686018427387904) * 2
m %/% -1
m %% -1
