# Loops give back, pass by pass, what these idioms made: the header a copy
# of a shared target was made under (attr(y, "u")[2] <- i copies the
# attribute its holder shares: 89 bytes a pass until the function
# returned), the copy of a character value's strings where the component
# or attribute holds that text already (l$a <- o$b, o$b a string: 16), the
# component headers of list(...) made for an inner loop's sequence (177 an
# outer pass) and the header of a fresh sequence of a loop the compiled
# evaluation runs (for (e in c(1, 2)) inside another loop: 89).
tally <- function() .C("S_tle_mem_tally_report", integer(2), integer(2), as.integer(2))[[1]][1]
u1 <- function(n, size) { y <- c(1, 2); attr(y, "u") <- c(5, 6); s <- size(); for (i in 1:n) attr(y, "u")[2] <- i; size() - s }
u2 <- function(n, size) { y <- c(1, 2); o <- list(b = c("x", "y")); s <- size(); for (i in 1:n) attr(y, "u")[2] <- o$b[1]; size() - s }
u3 <- function(n, size) { x <- c(1, 2, 3); s <- size(); for (i in 1:n) { k <- x; x[2] <- i }; size() - s }
u4 <- function(n, size) { l <- list(a = 1, b = 2); o <- list(b = "x"); s <- size(); for (i in 1:n) l$a <- o$b; size() - s }
u5 <- function(n, size) { y <- c(1, 2); o <- list(b = "x"); s <- size(); for (i in 1:n) attr(y, "u") <- o$b; size() - s }
u6 <- function(n, size) { l <- list(a = 1, b = 2); o <- list(b = "x"); s <- size(); for (i in 1:n) l[["a"]] <- o$b; size() - s }
u7 <- function(n, size) { l <- list(a = 1, b = 2); s <- size(); for (i in 1:n) l$a <- "x"; size() - s }
u8 <- function(n, size) { l <- list(a = 1); o <- c("x", NA, "y"); s <- size(); i <- 0; while (i < n) { i <- i + 1; l$a <- o }; size() - s }
u9 <- function(n, size) { l <- 0; s <- size(); for (j in 1:n) for (e in list(1, 2)) l <- e; size() - s }
u10 <- function(n, size) { l <- 0; p <- 3; s <- size(); i <- 0; repeat { i <- i + 1; for (e in list(a = p, b = "u")) l <- e; if (i >= n) break }; size() - s }
u11 <- function(n, size) { l <- 0; s <- size(); for (j in 1:n) for (e in c(1, 2)) l <- e; size() - s }
u12 <- function(n, size) { l <- 0; z <- list(2, "v"); s <- size(); for (j in 1:n) for (e in list(j, z)) l <- e; size() - s }
invisible(.C("S_tle_mem_tally_reset"))
grown <- function(f) { f(300, tally); (f(99000, tally) - f(9900, tally)) / 89100 }
c(grown(u1) < 4, grown(u2) < 4, grown(u3) < 4, grown(u4) < 4, grown(u5) < 4, grown(u6) < 4, grown(u7) < 4,
  grown(u8) < 4, grown(u9) < 4, grown(u10) < 4, grown(u11) < 4, grown(u12) < 4)
# the same at the top level, the growth of a long loop over a short one's
y <- c(1, 2); attr(y, "u") <- c(5, 6); l <- list(a = 1); o <- list(b = "x"); r <- 0
{ s <- tally(); for (i in 1:9900) attr(y, "u")[2] <- i; s1 <- tally() - s
  s <- tally(); for (i in 1:99000) attr(y, "u")[2] <- i; (tally() - s - s1) / 89100 < 4 }
{ s <- tally(); for (i in 1:9900) l$a <- o$b; s1 <- tally() - s
  s <- tally(); for (i in 1:99000) l$a <- o$b; (tally() - s - s1) / 89100 < 4 }
{ s <- tally(); for (i in 1:9900) for (e in list(1, "z")) r <- e; s1 <- tally() - s
  s <- tally(); for (i in 1:99000) for (e in list(1, "z")) r <- e; (tally() - s - s1) / 89100 < 4 }
list(attributes(y), l, r)
# the values written, with copies taken before, part way and after; the
# strings a component keeps when the text it is given is its own already
f <- function() {
    y <- c(1, 2); attr(y, "u") <- c(5, 6); ky <- y
    l <- list(a = "x", b = 2); o <- list(b = "x", c = c("p", NA)); kl <- l; ka <- l$a
    for (i in 1:4) {
        attr(y, "u")[2] <- i * 10
        l$a <- o$b; attr(y, "v") <- o$c; l[["b"]] <- o$c
        if (i == 2) { midy <- y; midl <- l }
    }
    o$b <- "changed"; o$c[2] <- "q"
    ka[1] <- "k"; m <- l; m$a[1] <- "m"; l$a <- "x"; l$b <- c("p", "r")
    list(attributes(y), attributes(ky), attributes(midy), l, kl, ka, m, midl, o)
}
f()
# loops over list(...) and c(...) inside others, left early or run to the
# end; the variables the lists were made of keep their values
g <- function() {
    p <- c(1, 2); q <- "w"; z <- list(7); r <- list()
    for (j in 1:3) {
        for (e in list(p, q, z, j)) r[[length(r) + 1]] <- e
        for (e in list(a = p, b = list(q))) if (j == 2) break
        for (e in c(j, 10)) r[[length(r) + 1]] <- e
    }
    p[1] <- -1; z[[1]] <- 8
    list(r, p, q, z, e)
}
g()
# a list a function kept part of before it gave the list back, and lists
# made of variables that change later
myid <- function(x) { zz <<- x[1]; x }
h <- function() { r <- 0; for (j in 1:3) for (e in myid(list(c(1, 2), "p"))) r <- e; list(r, zz) }
h()
k <- function() { q <- c(5, 6); for (j in 1:2) for (e in list(q, list(q))) zz <<- e; q[1] <- 0; list(q, zz) }
k()
# names(y)[2] <- "z" gives back the old names' header and the header made
# over the new names (177 bytes a pass)
n1 <- function(n, size) { y <- c(a = 1, b = 2); s <- size(); for (i in 1:n) names(y)[2] <- "z"; size() - s }
n2 <- function(n, size) { y <- c(a = 1, b = 2); s <- size(); i <- 0; while (i < n) { i <- i + 1; names(y)[i %% 2 + 1] <- "z" }; size() - s }
c(grown(n1) < 4, grown(n2) < 4)
nf <- function() {
    y <- c(a = 1, b = 2); k <- y
    for (i in 1:3) { names(y)[2] <- c("z", "w", "v")[i]; if (i == 2) m <- y }
    o <- c("p", "q"); names(y) <- o; o[1] <- "changed"
    x <- (names(y)[1] <- "s")
    list(y, k, m, o, x, names(m))
}
nf()
# a list of constants, a component of a list replaced at depth two, a
# list attribute's component, names written again, and a vector with
# attributes copied before each change: 177, 209, 209, 121 and 241 bytes
# a pass before
w1 <- function(n, size) { s <- size(); for (i in 1:n) x <- list(1, 2); size() - s }
w2 <- function(n, size) { l <- list(a = list(b = 1)); s <- size(); for (i in 1:n) l$a$b <- i; size() - s }
w3 <- function(n, size) { y <- c(1, 2); attr(y, "u") <- list(p = 1); s <- size(); for (i in 1:n) attr(y, "u")$p <- i; size() - s }
w4 <- function(n, size) { y <- c(1, 2); s <- size(); for (i in 1:n) names(y) <- c("p", "q"); size() - s }
w5 <- function(n, size) { y <- c(1, 2); attr(y, "u") <- 3; s <- size(); for (i in 1:n) { k <- y; y[1] <- i }; size() - s }
w6 <- function(n, size) { s <- size(); for (i in 1:n) x <- list(a = TRUE, b = 2.5, c = NA); size() - s }
c(grown(w1) < 4, grown(w2) < 4, grown(w3) < 4, grown(w4) < 4, grown(w5) < 4, grown(w6) < 4)
l2 <- list(a = list(b = 1)); y2 <- c(1, 2); attr(y2, "u") <- list(p = 1); z2 <- c(1, 2)
{ s <- tally(); for (i in 1:9900) l2$a$b <- i; s1 <- tally() - s
  s <- tally(); for (i in 1:99000) l2$a$b <- i; (tally() - s - s1) / 89100 < 4 }
{ s <- tally(); for (i in 1:9900) attr(y2, "u")$p <- i; s1 <- tally() - s
  s <- tally(); for (i in 1:99000) attr(y2, "u")$p <- i; (tally() - s - s1) / 89100 < 4 }
{ s <- tally(); for (i in 1:9900) names(z2) <- c("p", "q"); s1 <- tally() - s
  s <- tally(); for (i in 1:99000) names(z2) <- c("p", "q"); (tally() - s - s1) / 89100 < 4 }
list(l2, attributes(y2), z2)
# list(v, w) of locals counted v's and w's data once too many: a change of
# v after the list had gone copied its 10^5 numbers
lv <- function(size) { v <- numeric(1e5); w <- c(3, 4); x <- list(v, w); x <- 0; s <- size(); v[1] <- 1; size() - s < 1e5 }
lv(tally)
# a function whose exit action fails left its value's data counted once
# more: the caller's next change of the vector the value was copied it
oe <- function() { on.exit(stop("exit action fails")); get("y", frame = 2) }
tries <- 0
held <- function() { restart(T); tries <<- tries + 1; if (tries < 2) r <- oe(); 0 }
caller <- function(size) { y <- numeric(1e5); held(); s <- size(); y[1] <- 1; c(tries, size() - s < 1e5) }
caller(tally)
# the values written, with copies taken before, part way and after
fv <- function() {
    l <- list(a = list(b = 1, c = "z")); kl <- l
    y <- c(1, 2); attr(y, "u") <- list(p = 0, q = 5); ky <- y
    for (i in 1:3) {
        l$a$b <- i * 10; attr(y, "u")$p <- i
        if (i == 2) { ml <- l; my <- y }
    }
    ml$a$c <- "m"
    list(l, kl, ml, attributes(y), attributes(ky), attributes(my))
}
fv()
fs <- function() {
    y <- c(1, 2); attr(y, "u") <- 3
    for (i in 1:3) { k <- y; y[1] <- i * 10 }
    k[2] <- -1; attr(k, "u") <- 4
    z <- c(a = 1, b = 2); o <- z
    for (i in 1:2) names(z) <- c("p", "q")
    m <- z; names(m)[1] <- "w"
    list(y, attributes(y), k, attributes(k), z, o, m)
}
fs()
fl <- function() {
    v <- c(1, 2); w <- c("s", "t")
    x <- list(v, w); x[[1]][1] <- 9; v[2] <- 7
    for (i in 1:3) { q <- list(v, w); v[1] <- i * 100 }
    for (i in 1:3) { p <- list(1, 2); p[[1]] <- p[[1]] + i; p[[2]][2] <- i }
    g <- function() list(1, a = 2L)
    a <- g(); a[[1]][1] <- 5; a$a[1] <- 6L
    list(x, q, v, w, p, a, g())
}
fl()
# an attribute given the same data again, held elsewhere too (a list's
# component): a header of its own a pass before (89 bytes)
w7 <- function(n, size) { y <- c(1, 2); o <- list(b = c(3, 4)); s <- size(); for (i in 1:n) attr(y, "u") <- o$b; size() - s }
grown(w7) < 4
fa <- function() {
    y <- c(1, 2); o <- list(b = c(3, 4)); v <- c(7, 8)
    for (i in 1:3) { attr(y, "u") <- o$b; if (i == 2) k <- y }
    o$b[1] <- 9; attr(k, "u")[2] <- 0
    for (i in 1:2) attr(y, "w") <- v
    v[1] <- -7; z <- (attr(y, "w") <- v)
    list(attributes(y), attributes(k), o, z)
}
fa()
# list(v, w) of variables bound to a name kept a header for each component
# a pass (89 bytes a component until the frame ended)
y1 <- function(n, size) { v <- c(1, 2); w <- c(3, 4); s <- size(); for (i in 1:n) x <- list(v, w); size() - s }
y2 <- function(n, size) { v <- c(1, 2); s <- size(); for (i in 1:n) x <- list(a = v, b = v, v); size() - s }
y3 <- function(n, size) { v <- c("p", "q"); w <- 1:3; s <- size(); i <- 0; while (i < n) { i <- i + 1; x <- list(v, w) }; size() - s }
c(grown(y1) < 4, grown(y2) < 4, grown(y3) < 4)
# the values, with copies taken part way, changes through either side,
# lists made again of the variables changed and of the list's own parts
fy <- function() {
    v <- c(1, 2); w <- c(3, 4)
    for (i in 1:3) { x <- list(v, w); if (i == 2) k <- x; v[1] <- v[1] + 10 }
    y <- x; y[[1]][2] <- -1; x[[2]][1] <- 0
    z <- list(v, v); z <- x[1]; z2 <- list(w); z2 <- 0
    for (i in 1:2) { q <- list(a = v, b = v); q <- q[2] }
    q$b[1] <- 99
    u <- list(w); u <- list(u, w); u[[1]][[1]][2] <- -4
    list(v, w, x, k, y, z, z2, q, u)
}
fy()
# a frame an error left kept the counts its variables held on the caller's
# data: the caller's next change copied the whole vector (8 MB here); and
# so did a list or structure a returning function had made of it
peak <- function() .C("S_tle_mem_tally_report", integer(2), integer(2), as.integer(2))[[2]][1]
ef <- list(function(v) { w <- v; stop("fails") }, function(v) { w <- list(v); stop("fails") },
           function(v) { w <- v; attr(w, "a") <- 1; stop("fails") },
           function(v) { k <- function(u) { z <- u; stop("fails") }; w <- v; k(w) },
           function(v) { w <- list(a = v, b = 2); 0 }, function(v) { w <- v; attr(w, "a") <- 1; 0 })
retried <- function(ff, v) { restart(T); tries <<- tries + 1; if (tries < 2) ff(v); 0 }
changed <- function(ff) {
    big <- numeric(1e6); big[2] <- 5; retried(ff, big)
    invisible(.C("S_tle_mem_tally_reset")); s <- peak(); big[1] <- 1
    c(peak() - s < 1e6, all(big[1:3] == c(1, 5, 0)), length(big) == 1e6)
}
for (i in 1:6) { tries <<- 0; print(c(changed(ef[[i]]), tries == 2 - (i > 4))) }
# what the failed and the returning frames had is as the caller left it
keep <- function() {
    v <- c(1, 2, 3); tries <<- 0
    retried(function(u) { w <- u; w[1] <- -1; l <- list(u); l[[1]][2] <- -2; stop("fails") }, v)
    h <- function(u) { w <- list(u, u); w[[1]][3] <- 0; w }
    r <- h(v); v[2] <- 20; r[[2]][1] <- 10
    list(v, r)
}
keep()
# a list of string constants kept its components' headers a pass (89
# bytes each); the constants stay as the code wrote them
y4 <- function(n, size) { s <- size(); for (i in 1:n) x <- list("a", c("b", "c"), a = "q"); size() - s }
y5 <- function(n, size) { v <- "p"; s <- size(); for (i in 1:n) x <- list(v, "q"); size() - s }
c(grown(y4) < 4, grown(y5) < 4)
fc <- function() {
    for (i in 1:3) { x <- list("a", c("b", "c"), a = "q"); if (i == 2) k <- x }
    x[[1]][1] <- "z"; x[[2]][2] <- "y"; k$a <- "w"
    g <- function() list("a", TRUE)
    r <- g(); r[[1]] <- paste(r[[1]], "b")
    list(x, k, r, g(), list("a", c("b", "c"), a = "q"))
}
fc()
# a tagged actual whose value was just computed took a copy of the value's
# header for its tag, and left the header itself a pass (89 bytes)
y6 <- function(n, size) { s <- size(); for (i in 1:n) x <- list(a = i + 1, b = i); size() - s }
y7 <- function(n, size) { s <- size(); for (i in 1:n) x <- list(a = paste("a", i), 2); size() - s }
c(grown(y6) < 4, grown(y7) < 4)
ft <- function() {
    for (i in 1:3) { x <- list(a = i + 1, b = paste("p", i), i * 2); if (i == 2) k <- x }
    y <- c(a = 1 + 1, b = 2 * 3); z <- c(x = sqrt(4)); p <- paste(sep = "-", "a", 1 + 1)
    list(x, k, y, z, p, names(list(a = 1 + 1, 2 + 2)))
}
ft()
# a vector two variables and a list share, passed to a frame that fails
# (after copies of its own, in a call of its own, in a replacement): a
# change through each of them afterwards reaches that one alone
ef2 <- list(function(v) { w <- v; w[2] <- 0; x <- list(v, w); x[[1]][1] <- 5; stop("fails") },
            function(v) { g <- function(...) list(...); g(v, stop("fails")) },
            function(v) { sum(v, stop("fails")) }, function(v) { l <- list(a = v); l$a[1] <- stop("fails") })
shared <- function(ff) {
    big <- c(1, 2, 3); big2 <- big; l <- list(big)
    tries <<- 0; retried(ff, big); big[1] <- 10
    tries <<- 0; retried(ff, big2); big2[2] <- 20; l[[1]][3] <- 30
    c(big, big2, l[[1]])
}
for (f in c(ef, ef2)) print(shared(f))
# an argument computed in the caller and passed on to a further call (a
# closure of the library: c, sum, length) stayed in the caller's storage
# until the caller returned: c(i * 2) and a wrapper's sum(x) 32 bytes a
# pass, numeric(100) + i through two closures 920
pass.on <- function(x) sum(x)
twice <- function(x) pass.on(x)
z1 <- function(n, size) { s <- size(); for (i in 1:n) x <- c(i * 2); size() - s }
z2 <- function(n, size) { s <- size(); for (i in 1:n) x <- pass.on(i * 2); size() - s }
z3 <- function(n, size) { v <- numeric(100); s <- size(); for (i in 1:n) x <- twice(v + i); size() - s }
c(grown(z1) < 4, grown(z2) < 4, grown(z3) < 4)
{ s <- tally(); for (i in 1:9900) x <- c(i * 2); s1 <- tally() - s
  s <- tally(); for (i in 1:99000) x <- c(i * 2); (tally() - s - s1) / 89100 < 4 }
# the values: an argument handed back as it is, through another call, in
# a list, changed, kept by the caller's variable, with copies taken part
# way; the caller's vectors stay as they were
id <- function(x) x
wrap <- function(x) id(x)
both <- function(x) list(x, pass.on(x))
chg <- function(x) { x[1] <- -1; pass.on(x) }
fz <- function() {
    v <- c(1, 2); r <- list(); k <- NULL
    for (i in 1:3) {
        a <- wrap(i * 2); b <- both(v + i); d <- chg(v * i); e <- c(i * 2, pass.on(v + i))
        r[[i]] <- list(a, b, d, e)
        if (i == 2) k <- r
    }
    k[[1]][[2]][[1]][1] <- 100
    list(r, k[[1]], v)
}
fz()
