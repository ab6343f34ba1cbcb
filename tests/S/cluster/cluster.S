# The cluster functions on small data worked by hand.
# Dissimilarities: two usable variables of four, differences 1 and 2.
x <- rbind(c(0, 0, NA, NA), c(1, 2, 5, NA))
daisy(x, "manhattan")
daisy(x)
# Mixed types: asymmetric and symmetric binary, nominal, numeric; the
# binary value 2 drops its variable for the pairs of object 4.
m <- rbind(c(0, 0, 1, 2), c(0, 1, 2, 5), c(1, 0, 1, 2.5), c(2, 1, 2, 5))
daisy(m, type = c("A", "S", "N", "I"))
daisy(rbind(2, 0), type = "A")
# One medoid: the build ties between objects 2 and 3 go to the later one;
# the single cluster has the largest dissimilarity as its diameter and no
# separation.
p <- pam(c(0, 1, 2, 10), 1)
p$medoids
p$objective
p$clusinfo
p$isolation
# Isolation: a strongly isolated cluster and a one-member cluster.
pam(c(0, 1, 2, 10), 2)$isolation
# Given dissimilarities: cluster 1 is isolated with a diameter above its
# separation (code 1), cluster 2 strongly isolated (code 2).
d <- matrix(0, 5, 5)
d[1, 2] <- 1; d[1, 3] <- 4; d[2, 3] <- 1; d[4, 5] <- 1; d[2, 4] <- 2; d[2, 5] <- 2.5
d[1, 4] <- 6; d[1, 5] <- 6; d[3, 4] <- 6; d[3, 5] <- 6
d <- d + t(d)
p <- pam(d, 2, diss = T)
p$clustering
p$isolation
pam(rbind(c(1, NA), c(NA, 2), c(1, 2)), 2)
pam(c(0, 1, 2, 10), 5)
fanny(c(0, 1, 2, 10), 4)
clara(c(0, 1, 2, 10, 11), 2, sampsize = 2)
# Hierarchies on 0, 1, 3, 7.
agnes(c(0, 1, 3, 7))
diana(c(0, 1, 3, 7))
# Monothetic clustering: the error codes, then the splits.
mona(cbind(c(0, 1, NA, 1), c(1, 0, NA, 1)))
mona(cbind(c(0, 1, NA, NA), c(0, 1, 1, 0), c(1, 0, 1, 0)))
mona(cbind(c(1, 1, NA, 1), c(0, 1, 1, 0)))
mona(cbind(c(0, 1, NA, 1, 0), c(NA, 1, 0, 1, 0)))
mona(cbind(c(0, 0, 1, 1), c(0, 1, 0, 1)))
# Rows 1 and 2 agree on every variable: their run cannot be split.
mona(cbind(c(0, 0, 1), c(1, 1, 0)))
# Variable 2 is imputed from variable 3, the last of the equally
# associated complete variables (variable 1 would give 1).
mona(cbind(c(0, 0, 0, 0, 0, 1), c(0, 1, NA, 0, 1, 0), c(0, 0, 0, 0, 1, 1)))$data[, 2]
# k-means in one dimension.
kmeans(c(1, 2, 3, 10, 11, 12), c(1, 10))
# The smallest ellipse around the corners of the unit square and its centre.
e <- ellipsoidhull(cbind(c(0, 1, 0, 1, 0.5), c(0, 0, 1, 1, 0.5)))
round(e$prob, 3)
round(e$center, 6)
round(e$cov, 6)
round(e$d2, 6)
# The routine itself reports a pair without a common variable in argument 6.
.Fortran("pam", 3:3, 2:2, 2:2, as.double(c(1, -9, 1, -9, 2, 2)), double(4), jdyss = 0:0,
	as.double(c(-9, -9)), c(-1:-1, -1:-1), 1:1, integer(3), integer(3), integer(3), double(3),
	double(3), double(3), double(2), double(1), integer(2), double(2), integer(3),
	double(10), double(12), integer(2))$jdyss
# One cluster of a sample: no nearest other medoid, ratio -1.
clara(c(0, 1, 2, 10, 11), 1, sampsize = 5)$clusinfo
# The build ends with medoids 3 and 5 (equal gains: the last object); of
# the swaps lowering the total by 1 the first met (object 2 for medoid 3)
# is made, and no swap lowers it further.
p <- pam(c(0, 1, 2, 3, 4), 2)
p$medoids
p$objective
p$clustering
# One cluster: its separation and isolation code stay as passed in.
z <- .Fortran("pam", 3:3, 1:1, 1:1, c(0., 1., 5.), double(4), 0:0, 0., 0:0, 1:1, integer(3),
	integer(3), integer(3), double(3), double(3), double(3), 7., double(1), integer(1), double(2),
	integer(3), clusinf = double(5), double(12), isol = 3:3)
z$clusinf
z$isol
# Dissimilarities packed as daisy and dist give them (in different orders),
# or square: {0, 1, 2} and {10, 11}; average linkage joins at 1, 1.5, 1
# and 57/6, the divisive split at 11, then diameters 2, 1, 1.
v <- c(0, 1, 2, 10, 11)
pam(daisy(v), 2, diss = T)$clustering
pam(dist(v), 2, diss = T)$clustering
fanny(dist(v), 2, diss = T)$clustering
a <- agnes(v)
sort(a$height)
all(agnes(dist(v), diss = T)$height == a$height)
all(agnes(abs(matrix(v, 5, 5) - matrix(v, 5, 5, byrow = T)), diss = T)$height == a$height)
d <- diana(v)
sort(d$height)
all(diana(daisy(v), diss = T)$height == d$height)
pam(1:5, 2, diss = T)
# Degenerate input is refused in the function's own words.
pam(v, 0)
agnes(matrix(1, 1, 2))
diana(matrix(0, 0, 2))
kmeans(c(1, NA, 3, 10, 11, 12), c(1, 10))
ellipsoidhull(cbind(c(0, 1, 2, 3), c(0, 2, 4, 6)))
ellipsoidhull(cbind(c(0, 1, 2), c(5, 1, 3)) %*% rbind(c(1, 0, 2), c(0, 1, 1)))
# the routine itself reports collinear points by its code 2
.Fortran("tovanclusterspannel", 4:4, 2:2, cbind(1, c(0., 1, 2, 3), c(0., 2, 4, 6)), 0.01,
	double(4), double(9), double(2), double(2), double(4), double(3), ierr = 0:0)$ierr
