# Long character vectors made inside calls and handed back through several
# frames keep their texts: after those frames are gone and more storage
# is used, every string reads back as made, whether the texts came from
# paste or from a pipe, and whether other vectors of the frame shared them.
f <- function() paste("a", 1:5000, sep = "")
g <- function() { x <- f(); y <- f(); x }
z <- g()
invisible(paste("b", 1:20000, sep = ""))
length(z)
z[c(1, 2500, 5000)]
sum(nchar(z))
h <- function() { x <- f(); list(x[1000:5000], x, x[2:5000]) }
k <- h()
invisible(paste("c", 1:20000, sep = ""))
c(length(k[[1]]), length(k[[2]]), length(k[[3]]))
k[[1]][c(1, 4001)]
all(k[[2]] == paste("a", 1:5000, sep = ""))
all(k[[3]] == k[[2]][2:5000])
r <- function() { l <- readLines(pipe("seq 1 3000 | sed 's/^/n/'")); l }
m <- r()
invisible(paste("d", 1:20000, sep = ""))
m[c(1, 3000)]
sum(nchar(m))
