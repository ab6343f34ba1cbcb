# A loop of l[i] <- v over a long list, timed: it made the list's names
# afresh from every component at each assignment, so it took time in
# proportion to the square of the length (about forty seconds here); it
# takes well under a second.  Then a named list built one name at a time
# (each new name used to copy every name with its string).
g <- function(n) {
    l <- as.list(1:n)
    l0 <- l
    a <- .Call("S_clock")
    for(i in 1:n) l[i] <- i + 0.5
    b <- .Call("S_clock")
    c(length(l) == n, all(unlist(l) == (1:n) + 0.5), sum(unlist(l0)) == n * (n + 1) / 2,
      is.null(names(l)), b[3] - a[3] < 20)
}
g(100000)
h <- function(n) {
    l <- list()
    for(i in 1:n) {
        l[[paste("k", i, sep = "")]] <- i
        if(i == 10) l10 <- l
    }
    l[["k5"]] <- -5
    c(length(l) == n, all(names(l) == paste("k", 1:n, sep = "")), l[["k5"]] == -5,
      sum(unlist(l)) == n * (n + 1) / 2 - 10, length(l10) == 10, l10[["k5"]] == 5)
}
h(10000)
# at the top level, into a named list another name holds
t <- list(a = 1, b = 2, c = 3)
t0 <- t
for (i in 1:5000) t[i %% 3 + 1] <- i
for (i in 1:5000) t[[c("a", "c", "new")[i %% 3 + 1]]] <- -i
t
t0
# A vector inside a list changed element by element, l[["x"]][i] <- v: the
# write-back copied the changed vector's values over the old ones and kept
# the changed copy until the function returned, a copy of the whole vector
# at every pass (30000 passes: about 7 GB and 10 s); now the changed vector
# is the component and the old one goes back.
w <- function(n) {
    l <- list(x = double(n), y = 2)
    k <- l
    a <- .Call("S_clock")
    for(i in 1:n) {
        l[["x"]][i] <- i
        if(i == 5) kx <- l[["x"]]
    }
    b <- .Call("S_clock")
    c(all(l$x == 1:n), all(k$x == 0), all(kx[1:5] == 1:5), all(kx[-(1:5)] == 0), l$y == 2,
      b[3] - a[3] < 8)
}
w(30000)
