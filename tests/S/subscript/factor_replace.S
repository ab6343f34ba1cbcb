# Elements of a factor replaced: the values are matched against its levels
# and the factor keeps its class and levels; NA gives an NA code; a value
# that is no level is refused and the factor is left as it was.
f <- factor(c("a", "b", "a"))
f[2] <- NA
attributes(f)
is.na(f)
f[3] <- "b"
unclass(f) == c(1, NA, 2)
f[c(T, F, F)] <- "b"
f[4] <- "a"
unclass(f) == c(2, NA, 2, 1)
levels(f)
f[1] <- "z"
unclass(f) == c(2, NA, 2, 1)
o <- ordered(c("lo", "hi"), c("lo", "hi"))
o[1] <- "hi"
oldClass(o)
unclass(o) == c(2, 2)
levels(o)
g <- factor(c("a", "b"))
g[1] <- factor("b")
unclass(g) == c(2, 2)
# a plain vector with levels still loses them, as any structure does
y <- c(1, 2, 1)
attr(y, "levels") <- c("p", "q")
y[1] <- 2
attributes(y)
# [[NA]] on a list names no component: NULL when reading, an error when
# replacing; on an atomic vector a logical NA is a logical subscript
l <- list(1, 2)
l[[NA]]
l[[NA]] <- 9
length(l)
x <- c(5, 6)
x[[NA]]
