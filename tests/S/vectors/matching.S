a <- 0
a[2] <- -0
a[3] <- 5
m <- -0
m[2] <- 5
m[3] <- 7
match(m, a)
duplicated(a)
unique(a)
k <- 1
k[2] <- 2
k[3] <- 1
r <- split.codes(a, k, 2)
r[[1]]
r[[2]]
