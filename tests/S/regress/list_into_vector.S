x <- 1:3
x[2] <- list("b")
x
y <- c(a = 1, b = 2)
y[3] <- list(TRUE)
names(y)
f <- function() { z <- 1:2; z[[3]] <- list(9); length(z) }
f()
