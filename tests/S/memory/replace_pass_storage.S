# Replacements in a loop give back the pieces they made for themselves
# once the elements are written: l[1] <- 1 on a list kept the value
# converted to a list and the header made for the value (about 300 bytes
# a pass until the function returned), x[3] <- "a" on a character vector
# the vector carrying the strings' copies and a header over the value
# (about 225 bytes a pass).  What the tally counts grows by little more
# than the one header and string each pass leaves (the old component's
# header, the old string: other vectors may still point at them).
tally <- function() .C("S_tle_mem_tally_report", integer(2), integer(2), as.integer(2))[[1]][1]
p1 <- function(n, size) { l <- as.list(1:10); s <- size(); for (i in 1:n) l[1] <- 1; size() - s }
p2 <- function(n, size) { x <- character(10); s <- size(); for (i in 1:n) x[3] <- "a"; size() - s }
p3 <- function(n, size) { x <- character(10); s <- size(); for (i in 1:n) x[3:4] <- paste("b", i); size() - s }
invisible(.C("S_tle_mem_tally_reset"))
grown <- function(f) { f(100, tally); (f(100000, tally) - f(10000, tally)) / 90000 }
c(grown(p1) < 150, grown(p2) < 150, grown(p3) < 250)
# the values written, and the copies taken on the way keep theirs
f <- function() {
    l <- as.list(1:4); x <- character(4); y <- x
    for (i in 1:4) {
        l[i] <- i * 10
        x[i] <- paste("s", i, sep = "")
        if (i == 2) { l2 <- l; x2 <- x }
    }
    list(unlist(l), unlist(l2), x, x2, y)
}
f()
