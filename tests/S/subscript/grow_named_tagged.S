x <- c(p = 10L, q = 20L); x[5] <- 99L; names(x)
f <- function() { x <- structure(1:2, names = c("p", "q")); x[3] <- 5L; names(x) }; f()
x <- c(p = "a", q = "b"); x[4] <- "z"; names(x)
