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
