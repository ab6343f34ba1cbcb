# A computed character value stored as a list component or a slot inside a
# function keeps its strings after the temporary is dropped.
f <- function() { x <- list(a = 1); x[[2]] <- paste("a", 1:2); x }
f()
f <- function() { x <- list(1); x[[2]] <- c("u", "v"); x[[3]] <- x[[2]]; x }
f()
setClass("Pstr", representation(b = "character"))
g <- function() { p <- new("Pstr", b = "x"); p@b <- paste("a", "b"); p@b }
g()
g()
