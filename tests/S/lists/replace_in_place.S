# l[[i]] <- v where the old component is a number vector of the value's mode
# and length: every other holder of the component or of the list keeps
# what it had.
l <- as.list(1:4)
y <- l[[1]]
l[[1]] <- 10L
m <- l
l[[2]] <- 20L
c(y, l[[1]], m[[2]], l[[2]])
# names of the components stay
n <- list(a = 1, b = c(2, 3), c = 3+1i)
n[["a"]] <- 5
n[[2]] <- c(6, 7)
n[[3]] <- 0+2i
n$a <- 8
names(n)
c(n[[1]], n[[2]])
n[[3]]
# a component given to a function that changes its own copy of the list
l <- as.list(c(1, 2, 3))
g <- function(a) { a; l <- l; l[[1]] <- 100; c(a, l[[1]]) }
c(g(l[[1]]), l[[1]])
h <- function(a) { l <- l; l[[2]] <- 200; c(a, l[[2]]) }
c(h(l[[2]]), l[[2]])
l2 <- function(z) { z[[1]] <- 5; z[[1]] <- z[[1]] + 1; z }
c(l2(l)[[1]], l[[1]])
# a loop over the list's components while the list changes
l <- as.list(c(1, 2, 3))
s <- numeric(0)
for (e in l) { l[[1]] <- 99; l[[3]] <- -1; s <- c(s, e) }
s
unlist(l)
# a closure holding the list, and a component taken before
k <- as.list(1:3)
get1 <- function() k[[1]]
first <- k[[1]]
k[[1]] <- 7L
c(first, get1())
# a value whose data is another component, and changes after that
p <- list(c(1, 2), c(3, 4))
p[[2]] <- p[[1]]
p[[1]][1] <- 50
p[[1]] <- c(0, 0)
c(p[[1]], p[[2]])
# logical and mode changes: a different mode is not written in place
q <- list(TRUE, 1L, 2)
q[[1]] <- FALSE
q[[2]] <- 2.5
q[[3]] <- 4L
c(mode(q[[1]]), mode(q[[2]]), mode(q[[3]]))
c(q[[1]], q[[2]], q[[3]])
# a component with attributes or a class is replaced whole
r <- list(structure(1, note = "x"), factor("a"), matrix(1:2, 1))
r[[1]] <- 2
r[[2]] <- 3L
r[[3]] <- 1:2
c(is.null(attr(r[[1]], "note")), is.null(levels(r[[2]])), is.null(dim(r[[3]])))
# in a function: the caller's list stays, the loop's list changes
f <- function(z) { for (i in seq(along = z)) z[[i]] <- z[[i]] * 2; z }
u <- as.list(c(1.5, 2.5))
w <- f(u)
c(unlist(u), unlist(w))
# a list held twice inside another
x <- list(1, 2)
y2 <- list(x, x)
y2[[1]][[1]] <- 9
c(x[[1]], y2[[1]][[1]], y2[[2]][[1]])
# the value is a variable that is changed after it was stored
v <- 3
l <- list(1)
l[[1]] <- v
v <- 4
l[[1]] <- 5
c(v, l[[1]])
w1 <- 6
l[[1]] <- w1
l[[1]] <- 7
c(w1, l[[1]])
# a component of a list in a function, given to a function that keeps it
# in its result
keep <- function(a) list(a)
fk <- function() { z <- as.list(c(1, 2)); kept <- keep(z[[1]]); z[[1]] <- 3; c(kept[[1]], z[[1]]) }
fk()
# in a function, the subscript a name, a number, a whole double, past the
# end, NA; the list shared, its component held by another name
fq <- function() {
    l <- as.list(1:5)
    i <- 2L
    l[[i]] <- 20L
    l[[3]] <- 30
    l[[4.0]] <- 40
    j <- 2.5
    l[[j]] <- 25
    l[[6]] <- 60
    m <- l
    l[[1]] <- -1
    keep <- l[[5]]
    l[[5]] <- -5
    list(unlist(l), unlist(m), keep)
}
fq()
fna <- function() { l <- as.list(1:2); l[[NA]] <- 0; l }
fna()
# a list with a class keeps its method of [[<-
fm <- function() {
    "[[<-.tagged" <- function(x, i, value) { y <- unclass(x); y[[i]] <- value * 100; structure(y, class = "tagged") }
    z <- structure(as.list(1:3), class = "tagged")
    z[[2]] <- 5
    p <- as.list(1:3)
    p[[2]] <- 5
    c(unlist(unclass(z)), unlist(p))
}
fm()
# the value is the component itself, or a vector held by the frame
fs <- function() {
    l <- as.list(c(1, 2))
    l[[1]] <- l[[1]]
    v <- 7
    l[[2]] <- v
    l[[2]] <- 8
    w <- l[[2]]
    l[[2]] <- 9
    c(unlist(l), v, w)
}
fs()
# a subscript that is no local value: the messages of the general way
fz <- function() { l <- as.list(1:3); l[[zz]] <- 0; l }
fz()
gk <- function(k) { l <- as.list(1:3); l[[k]] <- 0; l }
gk()
unlist(gk(2))
