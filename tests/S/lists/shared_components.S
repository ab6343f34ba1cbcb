# Lists that share components, at several depths, changed through every
# replacement form: the list changed sees the change, the others keep
# their values.
a <- list(p = 1:3, q = list(r = c(1, 2), s = "x", t = list(u = c(k = 5, m = 6))))
b <- a
b$q$r[2] <- 20
b[["q"]][["t"]][["u"]][["m"]] <- 60
b$p[1] <- 100L
b["p2"] <- list(7)
b$q["s"] <- list("y")
c(a$q$r, a$q$t$u[["k"]], a$q$t$u[["m"]], a$p, length(a))
c(b$q$r, b$q$t$u[["k"]], b$q$t$u[["m"]], b$p, length(b), b$p2)
c(a$q$s, b$q$s)
# attributes and names at depth
attr(b$q$t$u, "note") <- "n"
names(b$q$r) <- c("r1", "r2")
c(is.null(attr(a$q$t$u, "note")), is.null(names(a$q$r)))
c(attr(b$q$t$u, "note"), names(b$q$r))
# a matrix and a named vector as components: their data parts are shared
a$mat <- matrix(1:4, 2)
d <- a
d$mat[1, 2] <- 0L
d$q$t$u["k"] <- -5
c(a$mat[1, 2], d$mat[1, 2], a$q$t$u[["k"]], d$q$t$u[["k"]])
# the same list held twice inside another, and by a name
x <- list(v = c(1, 2, 3))
y <- list(inner = x, other = x)
y$inner$v[1] <- 0
y[["other"]]$v[3] <- 9
c(x$v, y$inner$v, y$other$v)
# a function changes its argument and a local copy: the caller's list stays
f <- function(z) {
    z$q$r[1] <- -1
    z[["q"]][["t"]][["u"]][1] <- -2
    attr(z$p, "k") <- 1
    loc <- z
    loc$q$s <- "local"
    list(z$q$r, z$q$t$u[["k"]], attr(z$p, "k"), loc$q$s, z$q$s)
}
r <- f(a)
c(r[[1]], r[[2]], r[[3]])
c(r[[4]], r[[5]])
c(a$q$r, a$q$t$u[["k"]], is.null(attr(a$p, "k")))
# nested by list(), then changed at the bottom through one copy
n <- list(1)
for (i in 1:5) n <- list(n)
m <- n
m[[1]][[1]][[1]][[1]][[1]][[1]] <- 99
m[[1]][[1]][[1]][[1]][[1]][[2]] <- 98
c(n[[1]][[1]][[1]][[1]][[1]][[1]], length(n[[1]][[1]][[1]][[1]][[1]]))
c(m[[1]][[1]][[1]][[1]][[1]][[1]], m[[1]][[1]][[1]][[1]][[1]][[2]])
# a list held by a name and as a component of a held list
h <- list()
h$x <- a
h$x$q$t$u[2] <- 600
h$x$q$s <- "h"
c(a$q$t$u[["m"]], h$x$q$t$u[["m"]])
c(a$q$s, h$x$q$s)
# changes repeated in a loop after the list was shared, and after the
# other holder was dropped: each seen by one list only
e <- a
for (i in 1:3) e$q$r[i] <- 10 * i
c(a$q$r, e$q$r)
rm(e)
for (i in 1:3) a$q$r[i] <- i
e2 <- a
e2$q$r[3] <- 0
c(a$q$r, e2$q$r)
# an argument that is a database's object, changed in the function and
# then given to another name that is changed in turn
v <- c(1, 2, 3)
g <- function(z) { z[1] <- 5; loc <- z; loc[2] <- 0; c(loc, z) }
g(v)
v
g2 <- function(z) {
    z$q <- list(r = 5, s = "x")
    loc <- z
    loc$q$s <- "local"
    loc$p[1] <- 0L
    list(c(loc$q$s, z$q$s), c(loc$p[1], z$p[1]))
}
r <- g2(a)
r[[1]]
r[[2]]
c(a$q$s, a$p[1])
