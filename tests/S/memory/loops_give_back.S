# Loops give back, pass by pass or when they end, what they made and what
# their replacements computed: the sequence of a loop the compiled
# evaluation runs (for (i in 1:n) x <- i + 0.5 kept 1:n until the function
# returned), the copy of another list's constant component and the header
# renamed for it (l$a <- o$b, attr(y, "u") <- o$b: 89 bytes a pass), a
# subscript's computed numbers (l$s[i %% 3 + 1] <- "a", x[i %% 3 + 1] <- v:
# 121 bytes a pass), and an inner loop's holder, slot header and sequence
# header (a for loop inside another kept them for every outer pass).
tally <- function() .C("S_tle_mem_tally_report", integer(2), integer(2), as.integer(2))[[1]][1]
w1 <- function(n, size) { s <- size(); for (i in 1:n) x <- i + 0.5; size() - s }
w2 <- function(n, size) { l <- list(a = 1, b = 2); o <- list(b = 3); s <- size(); for (i in 1:n) l$a <- o$b; size() - s }
w3 <- function(n, size) { l <- list(s = c("x", "y", "z")); s <- size(); for (i in 1:n) l$s[i %% 3 + 1] <- "a"; size() - s }
w4 <- function(n, size) { x <- c("x", "y", "z"); s <- size(); for (i in 1:n) x[i %% 3 + 1] <- "a"; size() - s }
w5 <- function(n, size) { l <- list(a = c(1, 2, 3)); s <- size(); for (i in 1:n) l$a[i %% 3 + 1] <- i; size() - s }
w6 <- function(n, size) { y <- c(1, 2); o <- list(b = 3); s <- size(); for (i in 1:n) attr(y, "u") <- o$b; size() - s }
w7 <- function(n, size) { l <- list(a = 1, b = 2); o <- list(b = 3); s <- size(); i <- 0; while (i < n) { i <- i + 1; l$a <- o$b }; size() - s }
w8 <- function(n, size) { l <- list(s = c("x", "y", "z")); s <- size(); i <- 0; repeat { i <- i + 1; l$s[i %% 3 + 1] <- "a"; if (i >= n) break }; size() - s }
w9 <- function(n, size) { l <- list(a = 1); s <- size(); for (j in 1:(n / 3)) for (i in 1:3) l$a <- i; size() - s }
w10 <- function(n, size) { l <- list(a = 1); q <- 1:3; s <- size(); for (j in 1:(n / 3)) for (i in q) l$a <- i; size() - s }
invisible(.C("S_tle_mem_tally_reset"))
grown <- function(f) { f(300, tally); (f(99000, tally) - f(9900, tally)) / 89100 }
c(grown(w1) < 4, grown(w2) < 4, grown(w3) < 4, grown(w4) < 4, grown(w5) < 4, grown(w6) < 4, grown(w7) < 4,
  grown(w8) < 4, grown(w9) < 4, grown(w10) < 4)
# the same at the top level, the growth of a long loop over a short one's
l <- list(a = 1, b = 2); o <- list(b = 3); m <- list(s = c("x", "y", "z"))
{ s <- tally(); for (i in 1:9900) m$s[i %% 3 + 1] <- "a"; s1 <- tally() - s
  s <- tally(); for (i in 1:99000) m$s[i %% 3 + 1] <- "a"; (tally() - s - s1) / 89100 < 4 }
{ s <- tally(); for (i in 1:9900) l$a <- o$b; s1 <- tally() - s
  s <- tally(); for (i in 1:99000) l$a <- o$b; (tally() - s - s1) / 89100 < 4 }
list(l, m, o)
# the values the loops leave, with copies taken before and part way
f <- function() {
    l <- list(a = 1, b = 2); o <- list(b = 3, c = "t"); y <- c(1, 2); x <- c("x", "y", "z")
    m <- list(s = c("x", "y", "z"), v = c(1, 2, 3)); kl <- l; km <- m; kx <- x
    for (i in 1:5) {
        l$a <- o$b; attr(y, "u") <- o$c; m$s[i %% 3 + 1] <- c("a", "b", "c", "d", "e")[i]
        m$v[i %% 3 + 1] <- i * 10; x[i %% 3 + 1] <- "q"
        if (i == 2) { mid <- m; midl <- l; midy <- y }
    }
    o$b <- 4
    list(l, attr(y, "u"), m, x, kl, km, kx, mid, midl, attributes(midy), o$b)
}
f()
# loops inside loops, left early or run to the end, over numbers, a
# variable's sequence and lists; the variable's value after each
g <- function() {
    q <- c(5, 6, 7); r <- numeric(0); i <- 100; e <- "before"
    for (j in 1:3) {
        for (i in 1:3) if (i == j) break
        r <- c(r, i)
        for (k in q) r <- c(r, k * j)
        for (e in list(j, "u")) r <- c(r, length(e))
    }
    list(r, i, e, q)
}
g()
h <- function() { s <- 0; for (j in 1:4) for (i in 1:j) s <- s + i; for (i in 2:3) if (i == 3) return(c(s, i)); -1 }
h()
