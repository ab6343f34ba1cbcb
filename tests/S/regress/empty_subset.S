(1:1)[FALSE]
grep("a", NA)
f <- function() { x <- 1:10; x[x > 20] }
f()
c(a = 1.5)[FALSE]
