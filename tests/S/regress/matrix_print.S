m <- 1:6
dim(m) <- c(2, 3)
m
