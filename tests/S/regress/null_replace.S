x <- 1:3; names(x)[2] <- "b"
h <- function(x) x[1:2]
h(1:4)
is.null(NULL)
z <- NULL; z[2] <- "b"; z
NULL
n <- NULL; n$a <- 1; n
f <- function() { y <- NULL; y[[2]] <- 1; y }
f(); f()
length(NULL)
m <- matrix(1:4, 2); m + 1:2
