# l[[i]] <- v with a number: the component is replaced in the list changed
# only; every other holder of the list, of its components and of the value
# keeps what it had; names stay with their components (the long loops are
# in replace_by_number_long.S).
l <- list(a = 1, b = "x", c = c(2, 3))
m <- l
l[[2]] <- 0
l[[3]][1] <- 20
c(m[[2]], l[[2]])
c(m[[3]], l[[3]])
names(l)
# a component held by a name, and a value changed after it was stored
keep <- l[[1]]
v <- 1:3
l[[1]] <- v
v[1] <- 100L
c(keep, l[[1]])
# past the end: the names are extended with an empty one; NULL deletes
l[[5]] <- "e"
c(length(l), names(l))
is.null(l[[4]])
l[[1]] <- NULL
c(length(l), names(l))
# inside a function: the caller's list stays as it was
f <- function(z) { for (i in seq(along = z)) z[[i]] <- i; z }
u <- list(p = "p", q = "q", r = "r")
w <- f(u)
c(u[[1]], u[[2]], u[[3]])
c(w[[1]], w[[2]], w[[3]], names(w))
# numbers that are not integers select by their whole part
u[[2.7]] <- "two"
c(u[[2]], u[[3]])
# loops of replacements over a list shared before the loop, in a function
# and at the top level
g <- function(n) { l <- as.list(1:n); l0 <- l; for(i in 1:n) l[[i]] <- 0; c(length(l) == n, all(unlist(l) == 0), sum(unlist(l0)) == n * (n + 1) / 2) }
g(300)
t <- as.list(1:200)
t0 <- t
for (i in 1:200) t[[i]] <- t[[i]] + 1
c(t[[1]], t[[200]], t0[[1]], t0[[200]])
