f <- function() { x <<- c(1, 2); 7 }
f()
x
v <- f(); v
x
g <- function() { y <<- c(y, 11); length(y) }
y <- 1:10
g()
g()
y
h <- function() { k <- function() { m <<- list(a = 1:2, b = "z"); 1 }; k(); 2 }
h()
m
