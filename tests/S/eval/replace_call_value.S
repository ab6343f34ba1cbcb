# A call's value put into a component by a replacement is held by the
# target: the block throwing the assignment's value away must not give its
# header back (an empty list was left as a freed header in the list).
g <- function() list()
f <- function() { m <- list(1, 2); m[[2]] <- g(); m2 <- m; length(m[[2]]) }
f()
h <- function(x, ...) list()
f2 <- function() { m <- list(1, c(2, 3)); m[[2]] <- h(m[[2]], -1); m2 <- m; length(m[[2]]) }
f2()
f3 <- function() { m <- list(1, 2); for (i in 1:3) m[[i]] <- g(); m2 <- m; length(m) }
f3()
m <- list(1, 2)
m[[2]] <- g()
m2 <- m
length(m[[2]])
setMethod("[", "numeric", function(x, ..., drop = T) "mine")
x <- c(5, 6)
x[2]
removeMethod("[", "numeric")
x[2]
