# Every model code runs from S: identical observations 2 and 4 merge first.
x <- c(0, 4, 9.5, 4, 15)
for(k in 1:6) print(c(k, mhclust(x, model = k)$merge[, 1], mhclust(x, model = k, noise = T)$merge[, 1]))
# Ward's method (model 4) on 0, 2, 5, 100: (1,2), then 3 joins, then 4.
mhclust(c(0, 2, 5, 100), model = 4)$merge
# Ties are broken by uniform draws: 0, 1, 2, 3 under average linkage has
# three pairs at the same distance.  The same seed gives the same merges;
# twenty seeds give more than one first merge, always one of the tied pairs.
set.seed(5)
a <- mhclust(0:3, model = 9)$merge
set.seed(5)
b <- mhclust(0:3, model = 9)$merge
all(a == b)
firsts <- character(0)
for(s in 1:20) {
	set.seed(s)
	m <- mhclust(0:3, model = 9)$merge
	firsts <- c(firsts, paste(m[1, 1], m[2, 1]))
}
all(match(firsts, c("1 2", "2 3", "3 4"), 0) > 0)
length(unique(firsts)) > 1
# Relocation: observation 3 (0.2) is misplaced with the far group; under
# model 4 the only move that lowers the within-cluster sum of squares puts
# it back, after which no move helps.  Labels keep their values.
set.seed(1)
mhreloc(c(0, 0.1, 0.2, 10, 10.1, 10.2), c(7, 7, 3, 3, 3, 3), model = 4, m = 200)
# A single label comes back unchanged.
mhreloc(c(0, 1, 2), c(5, 5, 5), model = 3)
# Non-finite data are refused.
mhclust(c(0, 1, Inf))
