# $<- on an atomic vector makes it a list; with names, the named element is
# replaced or deleted, and a copy of the vector is not changed.
z <- c(a = 1.5, b = NA)
z$b <- 3
z
z$a <- NULL
z
f <- function() { z <- c(a = 1.5, b = NA); z$b <- !2; z$c <- "x"; z }
f()
y <- c(1, 2)
y$b <- 3
y
w <- c(p = 1, q = 2)
w2 <- w
w2$p <- "s"
w
w2
