# l$name and l[[i]] of a plain list take the component directly; the
# component stays shared with the list, and a change to either copies it.
l <- list(a = 1, b = c(2, 3), c = "x")
l$b
l[[2]]
l$c
l$z
l$a + 1
y <- l$b
y[1] <- 100
l$b
y
for (k in 1:100) l$b
for (k in 1:100) l[[2]]
l$b[2]
n <- list(p = list(q = 5))
n$p$q
n[[1]][[1]]
m <- list(alpha = 1)
m$al
l[["b"]]
l[["zz"]]
dd <- list(a = 1, a = 2)
dd[["a"]]
f <- function(L) { v <- L$b; v[2] <- 0; c(L$b, v) }
f(l)
g <- function() { L <- list(u = c(1, 2)); w <- L$u; L$u <- 9; c(w, L$u) }
g()
h <- function() { L <- list(1, "s"); for (k in 1:3) e <- L[[2]]; L[[2]] <- "t"; c(e, L[[2]]) }
h()
identical(l, list(a = 1, b = c(2, 3), c = "x"))
# length of plain vectors and lists, and of anything else the general way
length(l)
length(l$b)
length(c("u", "v", "w"))
length(NULL)
length(matrix(1:6, 2))
e <- numeric(0)
length(e)
lf <- function(v) length(v)
lf(1:7)
