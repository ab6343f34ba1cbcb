x <- 1
x[2] <- 2
x[3] <- 3
x[5] <- 10.5
x
x[-2]
length(x)
mode(x)
storage.mode(x)
n <- "a"
n[2] <- "b"
n[3] <- "c"
y <- x[-5]
y <- y[-4]
names(y) <- n
names(y)
y["d"] <- 4
names(y)
y[["b"]]
attr(y, "foo") <- "bar"
attr(y, "fo")
z <- 1
z[4] <- 4
dim(z) <- 5
dim(z) <- 4
dim(z)
