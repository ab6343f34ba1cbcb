# The session's count of the frame storage in use (mem_size) and the most
# ever in use (S_max_mem_size) follow every small vector made and given back,
# whichever way the allocator took: kept blocks handed out again count as
# much as new ones, and a call gives back what it held when it returns.
mem <- function() .C("mem_size", as.integer(0))[[1]]
most <- function() .C("S_max_mem_size", as.integer(0))[[1]]
# n vectors of two numbers held in a list: each takes a block with room for
# four numbers (32 bytes) and a slot of the list (8 bytes)
g <- function(n) { m0 <- mem(); x <- vector("list", n); for (i in 1:n) x[[i]] <- c(i, 1); mem() - m0 }
g(10) > 0
d <- g(2000) - g(1000)
d >= 40000 && d < 40200
d <- g(3000) - g(1000)
d >= 80000 && d < 80200
# a call's storage goes back when it returns: the count stays where it was,
# however many calls were made
h <- function(k) { m <- mem(); for (j in 1:k) g(100); mem() - m }
w <- h(1)  # the first calls at a depth keep storage for the next ones
a <- h(10)
b <- h(1000)
a == b && b < 1000
# the peak saw the 5000 vectors while the call held them
{ m <- mem(); g(5000); most() - m >= 200000 }
