x <- 2
x[2] <- 1
x[3] <- 2
x[4] <- 1
order(x)
order(x, decreasing = T)
sort(x)
z <- 3
z[2] <- 1
z[3] <- 2
sort.list(z)
sort.list(z, decreasing = T)
sort.list(z, 3)
sort.list(z, 5)
