# A character vector replaced while another name shares it gets strings
# of its own: dropping the other one afterwards leaves its texts whole.
f <- function() { x <- c("a", "b"); y <- x; y[2] <- "q"; x <- NULL; z <- paste("u", 1:3); y }
f()
f <- function() { x <- paste(c("a", "b"), "!"); y <- x; y[[2]] <- "q"; x <- "zz"; z <- paste("u", 1:3); y }
f()
f <- function() { x <- c("a", "b"); y <- x; y[2] <- 1; x <- NULL; z <- paste("u", 1:3); y }
f()
f <- function(x) { y <- x; y[2] <- "q"; x <- NULL; z <- paste("u", 1:3); y }
f(c("a", "b"))
# names and other character attributes replaced in part
f <- function() { x <- c(a = 1, b = 2); names(x)[2] <- "q"; names(x) }
f()
f <- function() { x <- c(a = 1, b = 2, c = 3); names(x)[-1] <- c("q", "r"); names(x) }
f()
f <- function() { x <- c(a = 1, b = 2); n <- names(x); n[2] <- "q"; names(x) <- n; n }
f()
f <- function() { x <- c(a = 1, b = 2); attr(x, "u") <- paste(c("s", "t"), ""); attr(x, "u")[2] <- "q"; z <- paste("u", 1:3); attr(x, "u") }
f()
f <- function() { x <- c(a = 1, b = 2); for (k in 1:4) names(x)[2] <- paste("n", k, sep = ""); x }
f()
f <- function() { x <- c(a = 1, b = 2); for (k in 1:3) { names(x)[-1] <- "q"; attr(x, "w")[2] <- "s"; dim(x) <- NULL }; list(names(x), attr(x, "w")) }
f()
l <- list(s = c("a", "b")); g <- function(l) { m <- l$s; m[1] <- "w"; l$s <- NULL; z <- paste("u", 1:3); m }
g(l)
l$s
