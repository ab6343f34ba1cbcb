# Minimum spanning tree from S: a chain of points out of order, then the refusal.
m <- mstree(cbind(as.double(c(0, 3, 1, 6, 2)), as.double(c(0, 3, 1, 6, 2))))
m$mst
m$order
round(abs(m$y), 4)
round(abs(m$x[c(2, 3, 4, 5)] - m$x[1]), 4)
.Fortran("mstree", 2:2, 1:1, as.single(c(0, 0)), single(4), integer(5), integer(2), single(2))
