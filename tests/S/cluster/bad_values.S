# Huge, infinite and missing values and empty data: an error in the
# function's own words, or a defined result.
pam(c(-1e308, 1e308, 0, 1), 2)
clara(cbind(c(-1e308, 1e308, 0, 1, 2), 1), 2)
fanny(c(-1e308, 1e308, 0, 1, 2), 2)
pam(c(Inf, 1, 2), 2)
daisy(cbind(c(1, -Inf), 2))
agnes(c(Inf, 1, 2))
diana(dist(c(-1e308, 1e308, 0)), diss = T)
pam(matrix(0, 3, 0), 1)
agnes(rbind(c(1, NA), c(NA, 2), c(1, 2)))
ellipsoidhull(cbind(c(1e308, -1e308, 1e308, 0), c(1, 2, 3, 5)))
# given infinite dissimilarities the routine still names valid medoids:
# object 1, at Inf from both, goes to the first
z <- .Fortran("pam", 3:3, 1:1, 2:2, 0., c(0, Inf, Inf, Inf), 1:1, 0., 0:0, 1:1, integer(3),
	integer(3), integer(3), double(3), double(3), double(3), double(2), double(1),
	med = integer(2), double(2), clustering = integer(3), double(10), double(12), integer(2),
	specialsok = T)
z$med
z$clustering
cat("after\n")
