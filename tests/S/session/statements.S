a <- 1
a <- 2; stop("x"); 3
a
f <- function() warning("w")
options(warn = 2); f(); options(warn = 0)
f(); 4
g <- function() 5; g()
y <- 6; )
y
z <- 7; if (TRUE)
  z + 1
w <- 9;
w
