# A replacement at the prompt of an object an earlier task assigned is a
# top-level assignment: the working database has the new value once the
# task ends.
xv <- c(a = 1, b = 2)
xv[1] <- 9
get("xv", where = 1)
m <- matrix(1:4, 2)
m[1, 2] <- 0L
get("m", where = 1)
v <- 1:4
{ v[3] <- 8L; v[4] <- 7L }
get("v", where = 1)
l <- list(a = 1, b = 2)
l$a <- 5
get("l", where = 1)$a
w <- 1:3
w[[2]] <- 20L
get("w", where = 1)
