k <- function(a, b) 1:3
k(6, 7) + 1:2
k(6, 7) + 1:2
g <- function(x) k(x, 2.5)[x]
g(2)
g(2)
