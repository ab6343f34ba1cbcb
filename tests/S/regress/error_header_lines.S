# The error header shows the first line of a call whose deparsed text takes
# several lines.
ff <- function(x) stop("E")
ff({1})
g <- function(f) stop("bad")
g(function(x) x)
ff(1)
# an integer code for the levels of a string object that is none of 0 to 3
lv <- 6L
as.string(c("a", "b"), levels = lv)
