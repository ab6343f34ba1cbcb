# A function that keeps its argument with <<- while its caller still runs:
# the kept value must read back whole from the caller and after it returns
# (here a component of the caller's list, and a value the caller then drops).
keep <- function(x) { seen <<- x; 1 }
a <- function() { z <- list(1, c(4, 5, 6)); keep(z[[2]]); cat("a", seen, "\n") }
a()
seen
b <- function() { z <- list(1, c(7, 8)); v <- z[[2]]; keep(v); z <- 0; v <- 0; cat("b", seen, "\n") }
b()
seen
