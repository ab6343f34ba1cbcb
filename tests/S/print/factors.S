# A factor prints the texts of its levels without quotes, a missing code
# as NA; a named factor prints its texts under its names.
f <- factor(c("lo", "hi", "lo"))
f
f[2]
unclass(f)
f[3] <- NA
f
g <- factor(c("a", "bb"))
names(g) <- c("n1", "n2")
g
