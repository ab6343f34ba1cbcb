# A vector inside a list changed element by element through a nested
# target (l$x[i] <- v, l[["x"]][i] <- v, d$a[i] <- v on a data frame): the
# elements are written into the component's own data when only the list
# holds it; every copy of the list or of the component taken before or
# during the loop keeps its values.
l <- list(x = c(1, 2, 3, 4), y = "b")
k <- l
kx <- l$x
for (i in 1:4) l$x[i] <- 10 * i
for (i in 1:2) l[["x"]][i] <- -i
l$x
c(k$x, kx)
# copies taken in the middle of the loop, of the list and of the vector
f <- function(l) {
    for (i in 1:4) {
        l$x[i] <- 0
        if (i == 2) { mid <- l; midx <- l[["x"]] }
    }
    list(l$x, mid$x, midx)
}
f(l)
l$x
# a copy taken while the subscript is evaluated, after the component was
# fetched: it keeps the values before the write
g <- function(l) {
    l$x[{ before <- l; 2 }] <- 99
    l[["x"]][{ bx <- l$x; 3 }] <- 98
    list(l$x, before$x, bx)
}
g(l)
# a subscript that renames the list's component or changes the name the
# result goes back under: the result goes where the names say then, and
# the component fetched first keeps its values
h <- function(l) {
    l$x[{ names(l) <- c("z", "y"); 1 }] <- 5
    nm <- "z"
    l[[nm]][{ nm <- "w"; 2 }] <- 6
    l
}
h(list(x = c(1, 2), y = 0))
# the numbers of the component written back by position, and into a
# component that two names of the list share
m <- list(c(1, 2, 3), c(4, 5))
m[[2]][1] <- 40
m[[1]][3] <- 30
m
v <- c(1, 1)
s <- list(p = v, q = v)
s$p[2] <- 2
c(s$p, s$q, v)
# strings, in a function and at the top level
st <- function(l) { for (i in 1:3) l$s[i] <- paste("v", i, sep = ""); l }
chr <- st(list(s = c("a", "b", "c", "d")))
chr$s
for (i in 2:3) chr$s[i] <- paste("t", i, sep = "")
chr$s
# an error in the replacement leaves the list as it was: a value that does
# not fit its places a whole number of times, with warnings taken as errors
w <- list(x = c(1, 2, 3), y = 2)
options(warn = 2)
w$x[1:2] <- c(7, 8, 9)
options(warn = 0)
w$x
q <- function(w) { w$x[c(-1, 2)] <- 5; w }
q(w)
w$x
# in a function, at the top level and on a data frame, over long vectors:
# a loop of 2e5 passes took time in the square of the length (minutes);
# it takes a fraction of a second
n <- 200000
loop <- function(l) {
    a <- .Call("S_clock")
    for (i in 1:n) l$x[i] <- i
    for (i in 1:n) l[["x"]][i] <- l[["x"]][i] + 1
    b <- .Call("S_clock")
    c(all(l$x == (1:n) + 1), b[3] - a[3] < 8)
}
big <- list(x = double(n), y = 1)
loop(big)
all(big$x == 0)
d <- data.frame(a = double(n), b = 1)
frame <- function(d) {
    a <- .Call("S_clock")
    for (i in 1:n) d$a[i] <- 1
    for (i in 1:n) d[["a"]][i] <- d[["a"]][i] + i
    b <- .Call("S_clock")
    c(all(d$a == (1:n) + 1), all(d$b == 1), b[3] - a[3] < 8)
}
frame(d)
all(d$a == 0)
a <- .Call("S_clock")
for (i in 1:n) big$x[i] <- -i
b <- .Call("S_clock")
c(all(big$x == -(1:n)), big$y == 1, b[3] - a[3] < 8)
