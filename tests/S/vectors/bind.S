a <- 1
a[2] <- 2
a[3] <- 3
b <- 1
b[2] <- 2
r <- rbind(a, b)
dim(r)
r[2, ]
dimnames(r)[[1]]
s <- cbind(a, a)
dim(s)
tabulate(1, 2)
t <- 1
t[2] <- 3
t[3] <- 3
tabulate(t, 3)
tabulate(t, 2)
