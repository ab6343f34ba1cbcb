nchar(c("abc", "", "hello world"))
nchar(123)
g <- function() { a <- 1; b <- free(a); b + 1 }
g()
h <- function() { b <- 4; free(b); b }
h()
free(zz)
clear.frame(0)
