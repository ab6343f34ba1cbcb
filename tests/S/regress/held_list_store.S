f <- function() { x <- list(list(1), 2); x[[c(1, 2)]] <- list(6); x[[1]][[2]][[1]] }
f()
g <- function() { x <- list(1, 2); attr(x, "foo") <- 1; x[[2]] <- list(6, 7); x[[2]][[2]] }
g()
h <- function() { x <- list(1, 2); attr(x, "foo") <- 1; x$b <- list(6); x$b[[1]] }
h()
x <- list(list(1, 2), 3)
x[[c(1, 3)]] <- list(8)
x[[1]][[3]][[1]]
y <- x
y[[c(1, 1)]] <- 99
x[[1]][[1]]
y[[1]][[1]]
k <- function(a) { a[[c(1, 2)]] <- "in"; a[[1]][[2]] }
k(x)
x[[1]][[2]]
x[[c(1, 1, 1)]] <- 4
x[[1]][[1]]
x[[c(4, 2)]] <- "new"
length(x)
x[[4]][[2]]
z <- 1:3
z[2] <- 10L
sum(z)
