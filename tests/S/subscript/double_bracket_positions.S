# x[[i]] takes one element: negative, zero and logical subscripts that select
# another number of elements are errors, in functions and at the top level.
x <- 1:10
x[[-2]]
x <- c("a", "b", "c")
x[[-2]]
x <- c(TRUE, FALSE, NA)
x[[-1]]
f <- function(x) x[[-2]]
f(1:3)
f(1:2)
fs <- function(x, i) x[[i]]
fs(5L, FALSE)
fs(5L, TRUE)
fs(c(5, 6), 0)
fs(c(5, 6), 2)
fs(c(5, 6), 1.9)
fs(c(5, 6), NA)
gs <- function() { x <- 5L; i <- FALSE; x[[i]] }
gs()
