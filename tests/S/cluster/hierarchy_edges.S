# agnes and diana refuse negative dissimilarities: agnes gave a height of
# -1 and a coefficient above what heights from 0 allow, diana a height of 0
# for a pair at -1, and some other negative sets stopped in the routine.
d <- matrix(c(0, -1, 2, -1, 0, 3, 2, 3, 0), 3)
agnes(d, diss = T)
diana(d, diss = T)
agnes(c(-1, 2, 3), diss = T, method = "single")
diana(c(-1, 2, 3), diss = T)
# the same dissimilarities made non-negative are clustered (hand-worked:
# average linkage joins 1 and 2 at 1, then 3 at (2 + 3) / 2)
d[d < 0] <- 1
agnes(d, diss = T)$height
