# Degenerate data for the cluster functions: pairs of objects with nothing
# in common, objects that cannot be told apart, ratios with no denominator.
# Dissimilarities: a pair with no variable present in both has none (NA and
# one warning); the others are as without it, here 2 sqrt(2) (one usable
# variable of two, difference 2, scaled by 2/1).
daisy(cbind(c(1, NA, 3), c(NA, 2, 4)))
daisy(cbind(c(1, NA, 3)), "manhattan")
daisy(rbind(c(0, 1), c(1, 2)), type = c("A", "A"))
d <- daisy(rbind(c(0, NA), c(1, 2), c(NA, 5)), type = c("S", "I"))
d
# pam refuses such dissimilarities given as input
pam(d, 2, diss = T)
# Fuzzy clustering of objects that are all alike: every membership is as
# good as any other, so it is refused instead of giving NaN.
fanny(c(1, 1, 1, 1), 2)
fanny(rbind(c(2, 3), c(2, 3), c(2, 3)), 2)
fanny(cbind(c(5, 5, NA, 5), c(1, NA, 1, 1), c(2, 2, 2, 2)), 2)
fanny(matrix(0, 4, 4), 2, diss = T)
# still clustered when two of five differ: the crisp clusters {1..4}, {5}
fanny(c(1, 1, 1, 1, 5), 2)$clustering
# clara's ratio of a cluster's radius to the distance from its medoid to the
# nearest other medoid: 1/9 for clusters {1, 2, 3} and {10, 11, 12} (medoids
# 2 and 11), none (NA) for a single cluster or coincident medoids.
clara(c(1, 2, 3, 10, 11, 12), 2, sampsize = 6)$clusinfo[, 4] - 1/9
clara(c(1, 2, 3, 4), 1, sampsize = 2)$clusinfo
clara(c(1, 1, 1, 1, 1, 1), 2, sampsize = 3)$clusinfo
