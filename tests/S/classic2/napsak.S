# Subsets nearest a target: the walk over the candidates, exact hits, fewer totals than K.
z <- .Fortran("napsak", as.single(1:4), 4:4, as.single(9), 3:3, best = single(3), codes = integer(6),
	nf = integer(1), m = logical(12))
z$best
z$nf
matrix(z$m, 4)
# 1, 2, 4 with K = 8: five totals visited, standing unsorted in slots 4..8
z <- .Fortran("napsak", as.single(c(1, 2, 4)), 3:3, as.single(3), 8:8, best = single(8),
	codes = integer(16), nf = integer(1), m = logical(24))
z$nf
z$best[4:8]
m <- matrix(z$m, 3)[, 1:5]
colSums(m * c(1, 2, 4))
# negative values; an exact hit ends the search at once with K = 1
z <- .Fortran("napsak", as.single(c(5, -3, 8, 2, 7, 11, -4)), 7:7, as.single(13), 1:1,
	best = single(1), codes = integer(2), nf = integer(1), m = logical(7))
z$best
sum(c(5, -3, 8, 2, 7, 11, -4)[z$m])
.Fortran("napsak", as.single(1:100), 100:100, as.single(9), 1:1, single(1), integer(2), integer(1),
	logical(100))
cat("after\n")
