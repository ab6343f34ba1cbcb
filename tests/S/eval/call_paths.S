# Calls of functions that are values of expressions, quick and through a
# frame; missing() among other routines of one argument met again and
# again; a missing() of the user's own; calls thrown away by a loop.
(function(x) x + 1)(2)
fl <- list(len = length, sq = function(v) v * v)
fl$len(1:4)
fl$sq(3)
(function(a) missing(a))()
m <- function(a) missing(a)
k <- function(a) c(length(a), missing(a))
for (i in 1:3) r <- c(m(), m(1), length(1:i), k(1:2))
r
w <- function(a) { missing <- function(z) "own"; missing(a) }
w()
m()
cnt <- 0
e2 <- function() { on.exit(cnt <<- cnt + 10); list(cnt) }
for (i in 1:3) e2()
cnt
