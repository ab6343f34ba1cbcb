# A square dissimilarity matrix of 3001 objects (the distances of 1..3001
# on a line) given to pam with diss = T: its pairs were gathered column by
# column, in time of the cube of n (4.5 s here; 10^4 objects minutes); now
# at once.  The one medoid of the points of a line is their median, 1501;
# every object is in cluster 1.
sh <- function(cmd) system(cmd, intern = T)
now <- function() as.numeric(sh("date +%s.%N"))
n <- 3001
x <- 1:n
d <- matrix(abs(rep(x, n) - rep(x, rep(n, n))), n, n)
t0 <- now()
p <- pam(d, 1, diss = T)
now() - t0 < 3
p$medoids
all(p$clustering == 1)
# the pairs in both orders, read off by hand from a 4 by 4 matrix whose
# cell (i, j) holds 10 i + j: (1,2), (1,3), (2,3), (1,4), (2,4), (3,4)
# above the diagonal, and (1,2), (1,3), (1,4), (2,3), (2,4), (3,4) below it
m <- matrix(10 * rep(1:4, 4) + rep(1:4, rep(4, 4)), 4, 4)
.cluster.pack(m)
.cluster.pack(m, byrow = T)
.cluster.pack(m[1, 1, drop = F])
