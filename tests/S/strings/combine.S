# c() of string objects gives a string object; cbind and rbind bind their
# strings into a matrix of strings.
a <- as.string(c("x", "y"))
b <- as.string(c("y", "z"))
ab <- c(a, b)
class(ab)
ab
ab@offsets
c(a, "w", 1)
class(c("w", a))
l <- as.string(c("lo", "hi", "lo"), levels = T)
levelsIndex(c(l, "mid"))
m <- rbind(a, b)
dim(m)
m[2, ]
as.vector(m)
mode(m)
m2 <- cbind(a, c("u", "v"))
m2[, 2]
