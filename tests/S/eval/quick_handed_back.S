# A quick call whose routine hands back its argument: the value stays shared
# with its owner, and a change to either copies it.
x <- c(1, 2, 3)
for (k in 1:1000) invisible(x)
y <- invisible(x)
y[1] <- 100
x
y
f <- function(v) { w <- invisible(v); w[2] <- 0; for (k in 1:10) invisible(w); c(v, w) }
f(x)
x[3] <- 30
x
y
# a new value (an operator's) handed back: its own header served as the
# argument's slot, and it comes back as the value it was
v <- c(1, 2, 3)
a <- invisible(v + 1)
b <- as.vector(v * 2, "integer")
e <- as.list(list(v, 2))
g <- as.vector(list(p = v), "list")
a[1] <- 0; b[2] <- 0; e[[1]][1] <- 0; g$p[2] <- 0
a
b
e
g
v
k <- 0
for (i in 1:200) k <- k + sum(invisible(v + i)) + sum(as.vector(v * i, "integer")) + length(as.list(list(v, i)))
k
