# A name bound again at every pass of a loop to data that other names, a
# database or the code hold gives back the header its previous binding
# used, and the value of a function's argument made in the loop's frame
# gives back its header when the function's slot keeps one of its own:
# the loop's frame has as many headers in use after 100000 passes as after
# 10000.
hdrs <- function(f) { s <- storage(); k <- s[["frame (h)"]] == f; sum(s$headers[k]) - sum(s$freed[k]) }
id <- function(x) x
x0 <- c(1, 2)
s1 <- 1:10000
s2 <- 1:100000
f <- function(n) { x1 <- c(1, 2); h0 <- hdrs(2); for (i in 1:n) { r <- x1; q <- x0; p <- "a"; v <- id(c(i, 1)) }; hdrs(2) - h0 }
w <- f(10)
a <- f(10000)
b <- f(100000)
a == b
# at the top level of a task
{ h0 <- h1 <- h2 <- 0; x1 <- c(3, 4); for (i in 1:10) { r <- x1; q <- x0; p <- "a" }; h0 <- hdrs(1); for (i in s1) { r <- x1; q <- x0; p <- "a" }; h1 <- hdrs(1); for (i in s2) { r <- x1; q <- x0; p <- "a" }; h2 <- hdrs(1); h2 - h1 == h1 - h0 }
list(r, q, p)
x1[1] <- 0
list(r, x1)
