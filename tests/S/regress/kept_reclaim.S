x <- as.numeric(1:100000)
y <- x
x <- 0
z <- numeric(300000) + 2
sum(y)
l <- list(a = y, b = as.numeric(1:50000), f = function() "inner")
y <- 1
z <- numeric(300000) + 3
sum(l$a) + sum(l$b)
l$a[1] <- 1000
sum(l$a)
l$f()
invisible(as.numeric(1:300000))
v <- .Last.value
z <- numeric(300000) + 4
sum(v)
attach(list(big = as.numeric(1:90000)), name = "mem", pos = 2)
g <- get("big", where = 2)
g <- 2
z <- numeric(300000) + 5
sum(get("big", where = 2))
detach(2)
s <- "a constant"
s <- "another"
s
h <- function(n) as.numeric(1:n)
hh <- h(70000)
h <- function(n) n
z <- numeric(300000) + 6
sum(hh)
w <- list(list(list(as.numeric(1:40000))))
w2 <- w[[1]]
w <- 0
z <- numeric(300000) + 7
sum(w2[[1]][[1]])
sum(z)
