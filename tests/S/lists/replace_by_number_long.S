# The loops of l[[i]] <- v over long lists (the benchmark's), timed: a walk
# of the list per replacement made them take time in proportion to the
# square of the length (minutes here); they take well under a second.
# In a function, with the list shared before the loop:
g <- function(n) {
    l <- as.list(1:n)
    l0 <- l
    a <- .Call("S_clock")
    for(i in 1:n) l[[i]] <- 0
    b <- .Call("S_clock")
    c(length(l) == n, all(unlist(l) == 0), sum(unlist(l0)) == n * (n + 1) / 2, b[3] - a[3] < 20)
}
g(200000)
# at the top level, reading and writing each component
t <- as.list(1:50000)
t0 <- t
a <- .Call("S_clock")
for (i in 1:50000) t[[i]] <- t[[i]] + 1
b <- .Call("S_clock")
c(t[[1]], t[[50000]], t0[[1]], t0[[50000]])
b[3] - a[3] < 20
