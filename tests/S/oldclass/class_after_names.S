# A class given to a vector or list whose names were set by names<- keeps
# its data part visible.
x <- list(1, 2)
names(x) <- c("a", "b")
oldClass(x) <- "data.frame"
length(x)
names(x)
z <- c(1, 2)
names(z) <- c("a", "b")
oldClass(z) <- "foo"
length(z)
unclass(z)
m <- matrix(1:4, 2)
oldClass(m) <- "bar"
length(m)
dim(m)
