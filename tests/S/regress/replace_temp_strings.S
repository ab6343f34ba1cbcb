# A character element taken from another vector inside a function and stored
# by replacement keeps its text after the temporary value is dropped.
f1 <- function(s) { row <- rep("ANY", 1); row[1] <- s[1]; row }
f1(c("abc", "d"))
f5 <- function(s) { row <- rep("ANY", 2); row[1] <- s[1]; row }
f5(c("abc", "d"))
g1 <- function(s) { row <- rep("ANY", 2); row[[2]] <- s[1]; row }
g1(c("abc", "d"))
g5 <- function(s) { row <- rep("ANY", 3); row[2:3] <- s[2:1]; row }
g5(c("abc", "d"))
g6 <- function(s) { row <- character(0); for (i in 1:3) row[i] <- paste(s[1], i); row }
g6(c("abc", "d"))
