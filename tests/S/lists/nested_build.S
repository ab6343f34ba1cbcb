# A list nested one level per assignment, 20000 deep, at the top level and
# in a function; its depth is counted back by descending, and a copy
# changed near the top leaves the deep original whole.
depth <- function(x) { d <- 0; while (is.list(x)) { x <- x[[1]]; d <- d + 1 }; c(d, is.null(x)) }
l <- NULL
for (i in 1:20000) l <- list(l)
depth(l)
k <- l
k[[1]][[1]][[1]] <- 5
depth(k)
depth(l)
g <- function(n) { v <- NULL; for (i in 1:n) v <- list(v); v }
w <- g(20000)
depth(w)
depth(w[[1]][[1]])
rm(l, k, w)
