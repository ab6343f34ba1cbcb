# Assignment idioms whose printed results bench/subscript/hash_idioms
# hashes, to compare two builds of the engine (a speed change must leave
# every line the same).
f <- function(n) { l <- as.list(1:n); for(i in 1:n) l[[i]] <- 0; l }
deparse(f(5))
g <- function(n) { l <- as.list(1:n); for(i in 1:n) l[[i]] <- l[[i]] + 1; l }
deparse(g(6))
l <- as.list(1:8)
for(i in 1:8) l[[i]] <- l[[i]] + 1
deparse(l)
for(i in 1:8) l[[i]] <- l[[i]] * 2.5
deparse(l)
for(i in 1:8) l[[i]] <- i > 4
deparse(l)
nl <- list(a = 1, b = "x", c = 1:3)
nl[["b"]] <- 7
nl[[3]] <- NULL
deparse(nl)
nl[2] <- NULL
deparse(nl)
nl$z <- list(1, 2)
nl[["z"]][[2]] <- "deep"
deparse(nl)
k <- list(1, 2, 3, 4)
k[c(1, 3)] <- NULL
deparse(k)
k[[5]] <- 9
deparse(k)
s <- as.list(c(a = 1, b = 2))
s[["b"]] <- 20
deparse(s)
share <- as.list(1:4)
other <- share
for(i in 1:4) share[[i]] <- 0
deparse(list(share, other))
h <- function(L) { for(i in seq(along = L)) L[[i]] <- i; L }
orig <- list(9, 8, 7)
deparse(list(h(orig), orig))
x <- c(5, 6, 7, 8, 9)
x[c(2, 4)] <- 0
deparse(x)
y <- x
y[1] <- NA
deparse(list(x, y))
z <- 1:10
z[15] <- 3L
deparse(z)
w <- c(a = 1, b = 2)
w["c"] <- 3
deparse(w)
m <- matrix(1:6, 2)
m[2, ] <- 0L
deparse(m)
as.list(1:3)
a <- as.list(c(1.5, 2.5))
a[[2]] <- "s"
deparse(a)
cl <- as.list(c(TRUE, FALSE, NA))
for(i in 1:3) cl[[i]] <- 1L
deparse(cl)
big <- as.list(1:70000)
for(i in 1:70000) big[[i]] <- i * 2
c(length(big), big[[1]], big[[70000]], sum(unlist(big)))
fb <- function(n) { l <- as.list(1:n); for(i in 1:n) l[[i]] <- 0; c(length(l), sum(unlist(l))) }
fb(70000)
e <- list(1, 2)
e[[5]]
e[[3]] <- 1
deparse(e)
q <- as.list(1:3)
q[[0]] <- 1
q[["nope"]]
q[[4.5]] <- 2
deparse(q)
# Nested and plain replacements: in functions and at the top level, on
# lists shared and not, deletion by NULL, growth, data frames, matrices,
# strings, names and attributes at depth, and replacements that fail.
nx <- list(x = c(1, 2, 3, 4), y = "b", z = list(u = c(1, 2), v = 3))
kept <- nx
for (i in 1:4) nx$x[i] <- nx$x[i] * 10
for (i in 1:2) nx[["x"]][i] <- -i
nx$z$u[2] <- 20
nx[["z"]][["u"]][3] <- 30
nx$z$v <- NULL
nx$x[6] <- 6
nx[[1]][c(TRUE, FALSE)] <- 0
deparse(list(nx, kept))
nf <- function(l, n) {
    for (i in 1:n) { l$x[i] <- i; l[["x"]][i] <- l[["x"]][i] + 0.5 }
    mid <- l
    l$x[n + 1] <- -1
    l$z$u[1] <- 100
    names(l$z$u) <- c("a", "b", "c")
    attr(l$x, "note") <- "n"
    l[["z"]][["w"]] <- list(1)
    l$y[2] <- "c"
    list(l, mid)
}
deparse(nf(nx, 3))
deparse(nx)
ns <- function(l) { a <- l; for (i in 1:3) { l$x[i] <- 0; if (i == 2) b <- l$x }; list(l$x, a$x, b) }
deparse(ns(nx))
df <- data.frame(a = c(1, 2, 3), b = c(4, 5, 6))
dk <- df
for (i in 1:3) df$a[i] <- df$a[i] * 2
for (i in 1:3) df[["b"]][i] <- -i
deparse(list(df$a, df$b, dk$a, dk$b))
mf <- function(l) { for (i in 1:2) for (j in 1:2) l$m[i, j] <- i * 10 + j; l }
deparse(mf(list(m = matrix(0, 2, 2))))
ch <- list(s = c("a", "b", "c"))
for (i in 1:3) ch$s[i] <- paste(ch$s[i], i, sep = "")
deparse(ch)
lt <- as.list(1:5)
for (i in 1:5) lt[i] <- i * 2
lt[2] <- NULL
lt[7] <- list("g")
deparse(lt)
cv <- character(4)
for (i in 1:4) cv[i] <- paste("v", i, sep = "")
cv[2:3] <- c("p", "q")
deparse(cv)
er <- list(x = c(1, 2, 3))
er$x[c(-1, 2)] <- 5
er$x[1:2] <- c(7, 8, 9)
deparse(er)
# Strings inside lists, components and attributes replaced by name in
# loops, data frames, with copies taken before and part way, in functions
# and at the top level, and what a second session reads back.
cs <- list(s = c("a", "b", "c"), n = 1)
ck <- cs
cks <- cs$s
for (i in 1:3) cs$s[i] <- paste(cs$s[i], i, sep = "")
for (i in 1:2) cs[["s"]][i] <- "w"
cs$s[5] <- "grown"
deparse(list(cs, ck, cks))
cf <- function(l) {
    for (i in 1:3) { l$s[i] <- paste("f", i, sep = ""); if (i == 2) { m <- l; ms <- l$s } }
    l[["s"]][c(TRUE, FALSE)] <- "odd"
    l$s[2] <- NA
    list(l, m, ms)
}
deparse(cf(cs))
deparse(cf(list(s = character(4))))
deparse(cs)
nest <- list(a = list(s = c("x", "y")))
for (i in 1:2) nest$a$s[i] <- paste(nest$a$s[i], "!", sep = "")
nest[["a"]][["s"]][3] <- "z"
deparse(nest)
ra <- function(n) {
    l <- list(a = 0, b = "x"); y <- c(1, 2); k <- l; ky <- y
    for (i in 1:n) { l$a <- i; l[["b"]] <- paste("b", i); attr(y, "u") <- i * 2; if (i == 2) { m <- l; my <- y } }
    l$c <- l$a + 1
    l$b <- NULL
    attr(y, "v") <- "v"
    list(l, k, m, attributes(y), attributes(my), attributes(ky))
}
deparse(ra(4))
ta <- list(a = 0, b = "x")
tk <- ta
for (i in 1:3) { ta$a <- i; ta[["b"]] <- paste("t", i); attr(ta, "note") <- i }
deparse(list(ta, tk, attributes(ta)))
tv <- c(1, 2, 3)
for (i in 1:3) attr(tv, "u") <- i
deparse(attributes(tv))
dd <- data.frame(a = c(1, 2), b = c(3, 4))
de <- dd
for (i in 1:3) dd$a <- dd$a + i
dd$c <- c(5, 6)
dd$b <- NULL
deparse(list(dd$a, dd$c, names(dd), de$a, names(de)))
dfn <- function(d) { for (i in 1:3) { d$a <- i * c(1, 1); d[["b"]][i %% 2 + 1] <- -i }; list(d$a, d$b) }
deparse(dfn(de))
tl <- as.list(1:5)
tk <- tl
{ for (i in 1:5) tl[[i]] <- 7; tl[[2]] <- 2L; tl[[3]] <- TRUE; 0 }
tn <- list(a = 1, b = "x", c = 3)
for (i in c(1, 3)) tn[[i]] <- -1
tn[[2]] <- 0
{ for (r in 1:2) for (i in 1:3) tn[[i]] <- r; tm <- tn; tn[[1]] <- 9; 0 }
deparse(list(tl, tk, tn, tm))
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
cat(system(paste("echo 'deparse(list(cs, ta, attributes(tv), nest, tl, tk, tn, tm))' |", vorel, "2>&1"), intern = T), sep = "\n")
