# Strings written element by element into a long character vector inside
# a list, in a function and at the top level: loops of 2e5 passes over 2e5
# strings copied the whole vector at every pass (minutes); they take a
# fraction of a second.
n <- 200000
loop <- function(l) {
    a <- .Call("S_clock")
    for (i in 1:n) l$s[i] <- "x"
    for (i in 1:n) l[["s"]][i] <- paste(l[["s"]][i], "y", sep = "")
    b <- .Call("S_clock")
    c(all(l$s == "xy"), b[3] - a[3] < 8)
}
big <- list(s = character(n), y = 1)
loop(big)
all(big$s == "")
{
    a <- .Call("S_clock")
    for (i in 1:n) big$s[i] <- "z"
    b <- .Call("S_clock")
    c(all(big$s == "z"), big$y == 1, b[3] - a[3] < 8)
}
