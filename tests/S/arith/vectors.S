1:10
x <- c(1.5, NA, 3)
x * 2
sum(x, na.rm = T)
mean(c(1, 2, 3, 4))
exp(1)
is.na(x)
x[3]
