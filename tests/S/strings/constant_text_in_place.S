# Numbers written into a character vector in place take constant texts
# ("Inf", "NA"); the vector's packed strings are given back, copied and
# kept around them.
v2 <- c(a = 1L, b = 2L)
v2[-(1:2)] <- "s"
for (i in seq(along = v2)) v2[[i]] <- 1e308 * 10
v2
f <- function() { x <- paste("p", 1:3); x[[1]] <- Inf; y <- x; y[3] <- -Inf; list(x, y) }
f()
w <- as.character(1:3); w[1] <- -Inf; w
g <- function(n) { z <- paste("q", 1:n); for (i in 1:n) z[[i]] <- i / 0; z }
g(3)
u <- paste("t", 1:2); u[[1]] <- TRUE; u
u <- paste("t", 1:2); u[1] <- 0/0; u[[2]] <- FALSE; u
