# .C copies the data another holds before the routine writes it: vectors
# of one element, of 64 (the largest of the small blocks), 65 and 100, in
# the whole list and as the one component wanted; each original unchanged.
v1 <- 3
r <- .C("dscal_", as.integer(1), as.double(2), v1, as.integer(1))
r[[3]]
v1
v64 <- as.double(1:64)
v65 <- as.double(1:65)
v100 <- as.double(1:100)
f <- function(v, m) .C("dscal_", as.integer(length(v)), as.double(m), v, as.integer(1))[[3]]
g <- function(v, m) { k <- length(v); .C("dscal_", k, as.double(m), v, as.integer(1)) }
c(sum(f(v64, 0.5)), sum(f(v65, 2)), sum(f(v100, 3)))
c(sum(v64), sum(v65), sum(v100))
w <- g(v65, -1)
c(w[[1]], w[[2]], sum(w[[3]]), w[[4]])
c(sum(v65), length(w[[3]]))
w[[3]][c(1, 65)]
# a copy of a vector with room past its length: the copy grows with NAs
v <- as.double(1:10)
length(v) <- 3
y <- f(v, 2)
y
length(y) <- 5
y
v
# many copies of the same vector in a loop, the sum worked by hand
s <- 0
for (i in 1:200) s <- s + sum(f(v64, i))
s
sum(v64)
