# Raw vectors under names, as matrices and as arrays show their bytes as
# two hexadecimal digits.
r <- rawFromHex("01ff1000")
r
names(r) <- c("a", "b", "c", "d")
r
m <- rawFromHex("01ff1000")
dim(m) <- c(2, 2)
m
a <- rawFromHex("0102030405060708")
dim(a) <- c(2, 2, 2)
a
