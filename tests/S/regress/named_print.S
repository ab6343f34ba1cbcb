x <- c(a = 1, b = 2.5, long.name = 3)
x
c(a = "x", b = "yy")
c(a = T, b = NA)
x[2:3]
