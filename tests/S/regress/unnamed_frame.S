eval(quote(a), list(1))
f <- function() eval(quote(b), list(1, b = 2))
f()
eval(quote(a + b), list(a = 1, b = 2))
x <- 1:3
x[2] <- 9L
x
