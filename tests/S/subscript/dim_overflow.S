# Dimensions whose product passes the integer range match no data length.
x <- numeric(0)
dim(x) <- c(4294967296, 4294967296)
x <- numeric(0)
dim(x) <- c(4294967296, 4294967296, 0)
dim(x)
y <- 1:6
dim(y) <- c(3, 2)
dim(y) <- c(4611686018427387904, 4)
dim(y)
