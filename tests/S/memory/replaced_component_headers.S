# A loop replacing a component by name or an attribute (l$a <- i,
# l[["a"]] <- i, attr(y, "u") <- i, d$a <- i on a data frame) gives back,
# pass by pass, the old component's header with its data once nothing else
# holds them, and the header the assignment made for the value once the
# component has taken one of its own: each pass kept about 177 bytes (355
# on a data frame) until the function returned.  What the tally counts
# grows by less than a header a pass.
tally <- function() .C("S_tle_mem_tally_report", integer(2), integer(2), as.integer(2))[[1]][1]
a1 <- function(n, size) { l <- list(a = 1, b = 2); s <- size(); for (i in 1:n) l$a <- i; size() - s }
a2 <- function(n, size) { y <- c(1, 2); s <- size(); for (i in 1:n) attr(y, "u") <- i; size() - s }
a3 <- function(n, size) { l <- list(a = 1, b = 2); s <- size(); for (i in 1:n) l[["a"]] <- c(i, i); size() - s }
a4 <- function(n, size) { d <- data.frame(a = c(1, 2), b = c(3, 4)); s <- size(); for (i in 1:n) d$a <- i; size() - s }
invisible(.C("S_tle_mem_tally_reset"))
grown <- function(f) { f(100, tally); (f(100000, tally) - f(10000, tally)) / 90000 }
c(grown(a1) < 40, grown(a2) < 40, grown(a3) < 150, grown(a4) < 260)
# the values written, and the copies taken before and part way keep theirs
f <- function() {
    l <- list(a = 0, b = "x"); y <- c(1, 2); k <- l; ky <- y
    for (i in 1:4) {
        l$a <- i
        l[["b"]] <- paste("s", i, sep = "")
        attr(y, "u") <- i * 10
        if (i == 2) { mid <- l; mida <- l$a; midy <- y; midu <- attr(y, "u") }
    }
    list(l, k, mid, mida, attr(y, "u"), is.null(attr(ky, "u")), attr(midy, "u"), midu)
}
f()
# a value the assignment gives on, and a component taken while it runs
g <- function() {
    l <- list(a = 1); y <- 1
    r <- c(l$a <- 5, l$a, { l$a <- 6; l$a }, attr(y, "u") <- 7, { attr(y, "u") <- 8; attr(y, "u") })
    list(r, l$a, attr(y, "u"))
}
g()
# components read in the call that replaces them, with storage taken
# after the replacement in between
k <- function() {
    l <- list(a = 0, b = 1); y <- 1; r <- NULL
    for (i in 1:3) r <- c(r, l$a, attr(y, "u"), { l$a <- i; attr(y, "u") <- -i; x <- c(i, i) * 2; 0 }, l$a, attr(y, "u"))
    r
}
k()
d <- data.frame(a = c(1, 2), b = c(3, 4))
h <- function(d) { e <- d; for (i in 1:3) d$a <- d$a + i; list(d$a, e$a, d$b) }
h(d)
