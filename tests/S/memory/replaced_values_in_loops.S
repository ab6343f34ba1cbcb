# Replacements in a loop whose value is a fresh result or goes through a
# nested target give back, pass by pass, the headers they made: l$a <- i + 0.5,
# l$a <- c(i, i) and attr(y, "u") <- i + 0.5 kept the result's header (about
# 89 bytes a pass until the function returned), l$a[3] <- v the header of
# the value's holder and the one the component's own data was offered under
# (177), l[["a"]][3] <- i one (89), l$s[3] <- "a" both and what x[3] <- "a"
# keeps (282); d$a <- i on a data frame new headers for the frame's data
# part and row names (177); x[3] <- "a" the header made over the value and
# a copy of the string, though the element held that text already (105).
# What the tally counts grows by less than a header a pass.
tally <- function() .C("S_tle_mem_tally_report", integer(2), integer(2), as.integer(2))[[1]][1]
v1 <- function(n, size) { l <- list(a = 1, b = 2); s <- size(); for (i in 1:n) l$a <- i + 0.5; size() - s }
v2 <- function(n, size) { l <- list(a = 1, b = 2); s <- size(); for (i in 1:n) l$a <- c(i, i); size() - s }
v3 <- function(n, size) { y <- c(1, 2); s <- size(); for (i in 1:n) attr(y, "u") <- i + 0.5; size() - s }
v4 <- function(n, size) { l <- list(a = c(1, 2, 3)); s <- size(); for (i in 1:n) l$a[3] <- i; size() - s }
v5 <- function(n, size) { l <- list(a = c(1, 2, 3)); s <- size(); for (i in 1:n) l$a[3] <- 5; size() - s }
v6 <- function(n, size) { l <- list(a = c(1, 2, 3)); s <- size(); for (i in 1:n) l$a[2] <- i * 2; size() - s }
v7 <- function(n, size) { l <- list(a = c(1, 2, 3)); s <- size(); for (i in 1:n) l[["a"]][3] <- i; size() - s }
v8 <- function(n, size) { l <- list(s = c("x", "y", "z")); s <- size(); for (i in 1:n) l$s[3] <- "a"; size() - s }
v9 <- function(n, size) { d <- data.frame(a = c(1, 2), b = c(3, 4)); s <- size(); for (i in 1:n) d$a <- i; size() - s }
v10 <- function(n, size) { x <- c("x", "y", "z"); s <- size(); for (i in 1:n) x[3] <- "a"; size() - s }
invisible(.C("S_tle_mem_tally_reset"))
grown <- function(f) { f(100, tally); (f(100000, tally) - f(10000, tally)) / 90000 }
c(grown(v1) < 40, grown(v2) < 40, grown(v3) < 40, grown(v4) < 40, grown(v5) < 40, grown(v6) < 40,
  grown(v7) < 40, grown(v8) < 40, grown(v9) < 40, grown(v10) < 40)
# the values the assignments give, the values written, and the copies
# taken before and part way keep theirs
f <- function() {
    l <- list(a = c(1, 2, 3), s = c("x", "y", "z")); y <- c(1, 2); k <- l; ky <- y
    r <- list()
    for (i in 1:3) {
        r[[i]] <- list(l$a <- i + 0.5, attr(y, "u") <- i + 0.25, l$a[2] <- i * 10, l$s[3] <- "w", l$b <- c(i, i))
        if (i == 2) { mid <- l; midy <- y; mida <- l$a }
    }
    x <- (l$a <- 7.5)
    z <- (l$a[1] <- -1)
    list(r[[3]], l, attr(y, "u"), k, attributes(ky), mid, attr(midy, "u"), mida, x, z)
}
f()
# a data frame's columns replaced in a loop, with copies taken before,
# part way and after
g <- function() {
    d <- data.frame(a = c(1, 2), b = c(3, 4)); k <- d
    for (i in 1:4) {
        d$a <- i * c(1, 10)
        if (i == 2) { mid <- d; mida <- d$a }
        d$b[2] <- -i
    }
    e <- d; e$a <- 0; d$b <- c(7, 8)
    list(d$a, d$b, k$a, k$b, mid$a, mid$b, mida, e$a, e$b, names(d), class(d))
}
g()
# strings written where the text stands already, or not, with copies
x <- c("a", "b", "a", NA)
y <- x
x[3] <- "a"; x[1:3] <- "a"; x
x[c(1, 3)] <- "a"; x[4] <- NA; x[NA] <- "q"; x
x[2:3] <- "z"; list(x, y)
h <- function() { s <- c("k", "k", "k"); t <- s; for (i in 1:3) { s[i] <- "k"; s[3] <- "m" }; s[5] <- "k"; list(s, t) }
h()
