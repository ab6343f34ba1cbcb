# Model 1, one variable, shape 1: two observations at distance 2 merge with
# the increment 2 log((2 + eta)/2) - 2 log eta - 4 (log 2 + 1.5), eta = 1e-6,
# that is 27.63103 - 8.77259 = 18.8584 (to four places).
z <- mhclust(c(0, 2))
z$merge
z$size
round(z$crit, 3)
# Identical observations 2 and 4 merge first; the union sizes grow.
z <- mhclust(c(0, 4, 9.5, 4, 15))
z$merge[, 1]
# Shape (1, 0, 0) is replaced by (1, 0.2, 0.2).
mhclust(cbind(c(0, 1, 5), c(2, 0, 1), c(3, 3, 0)), shape = c(1, 0, 0))$shape
# Single linkage on 0, 1, 2.2, 3.5 chains onto cluster 1; average linkage
# pairs (1,2), (3,4), then joins them; the tree and its two-cluster cut.
mhclust(c(0, 1, 2.2, 3.5), model = 11)$merge[2, ]
t <- mhtree(mhclust(c(0, 1, 2.2, 3.5), model = 9)$merge)
t$order
mhclass(t$merge, 2)
