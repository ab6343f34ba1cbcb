x <- c(a = 1:3)
names(x)
y <- c(list(1, 2), 3, recursive = T)
mode(y)
y
length(c(list(1, 2), 3))
1.5:3
3:1
rep(1:2, 3)
rep(1:2, c(2, 3))
rep(1:3, length.out = 5)
c()
seq(1, 10, by = 3)
