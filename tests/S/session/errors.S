stop("boom")
x <- 1
x
f <- function(x) stop("bad value")
f(1)
x
