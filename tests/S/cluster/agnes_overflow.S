# Objects 1 and 2 lie 1e308 away from the rest: every dissimilarity from
# them overflows to Inf.  Average linkage merges the finite eight first,
# then (last pair in scan order among equal Inf) object 2 with them, then
# object 1, both at Inf; Ward's update of two Inf values is undefined, so
# its last step has no pair to merge, an error rather than a crash.
x <- matrix(c(-1e308, 1e308, 1:18 / 4), 10, 2)
a <- agnes(x, method = "average")
a$merge[8:9, ]
a$height[1]
agnes(x, method = "ward")
# All dissimilarities -20: refused before the routine, whose scan (from
# its start 1.1 d + 1) would find no pair.
agnes(matrix(-20, 3, 3), diss = T)
