# Divisive and model-based hierarchies of 4000 points in a few seconds (the
# splinter search once summed every object's dissimilarities afresh at
# each move, minutes for these; model 1 valued every pair of a new cluster
# at each merge).  Four groups of a 25 by 40 grid of spacing 0.01 (1000
# points each, objects 1-1000, 1001-2000, ...) at x = 0, 10, 100 and 110.
a <- rep(0:24, 40) / 100
b <- rep(0:39, rep(25, 40)) / 100
x <- rbind(cbind(a, b), cbind(10 + a, b), cbind(100 + a, b), cbind(110 + a, b))
d <- diana(x)
# The first split is at the largest distance, corner to corner of the outer
# groups, sqrt(110.24^2 + 0.39^2) = 110.2407; it parts groups 1 and 2 from 3
# and 4, each pair then split at sqrt(10.24^2 + 0.39^2) = 10.2474; every
# other height lies within a group (its diameter sqrt(0.24^2 + 0.39^2) =
# 0.4579).  Each group is a run of the order: three changes of group.
round(d$height[order(-d$height)[1:4]], 4)
g <- (d$order - 1) %/% 1000
sum(g[-1] != g[-4000])
# Model 1 joins the groups last: groups 1 and 2 (named 1 and 1001) and 3
# and 4 (2001, 3001) into two clusters of 2000, then those into one.
m <- mhclust(x)
m$size[3997:3999]
m$merge[, 3999]
sort(m$merge[2, 3997:3998])
# So does model 2 (equal volumes), whose pairs are now valued when a search
# needs them, as model 1's.
m <- mhclust(x, model = 2)
m$size[3997:3999]
m$merge[, 3999]
sort(m$merge[2, 3997:3998])
# Ties in the splinter search: 0, 0, 0, 10, 10, 10, 10.  Objects 1-3 (sum
# 40 each, the first taken) leave together, the split at the largest
# dissimilarity 10; the groups of equal points then split at 0, each
# object that starts a splinter group moved in front.  Merges: the last
# position of smallest height first (7, then 6, 5, 3, 2), the split at 10
# last; every object joins its neighbours at 0, so the coefficient is 1.
d <- diana(c(0, 0, 0, 10, 10, 10, 10))
d$order
d$height
d$coef
d$merge
# Three observations 0, 1, 5 under model 1 (eta = 1e-6): 0 and 1 join with
# the increment 2 log(0.2500005) - 2 log(1e-6) - 4 (log 2 + 1.5) = 16.0858,
# then 5 with 3 log((14 + 1e-6)/3) - 2 log(0.2500005) - log(1e-6) -
# 4 (log 3 + 1.5) = 10.8150; the criterion values sum them from the end.
m <- mhclust(c(0, 1, 5))
m$merge
round(m$crit, 3)
# 4000 equal dissimilarities: every object ties in every splinter search,
# so each split parts the first object of its run (its average to the rest,
# 1, less its average to itself, 1, is 0: no second move) at height 1, and
# the order stays 1 to 4000 (once minutes: each split summed its run's pairs
# and every object's value afresh).  Merges: the last position of the
# smallest height first, so 3999 and 4000 first and object 1 last; every
# height equals the largest, so the coefficient is 0.
d <- diana(rep(1, 4000 * 3999 / 2), diss = T)
all(d$height == 1)
all(d$order == 1:4000)
d$coef
d$merge[c(1, 2, 3999), ]
# 500 observations at 0 and 500 at 10 under model 1 (eta = 1e-6): each
# value joins its copies, and the two clusters of no scatter (named 1 and 2)
# join last with the increment 1000 log(25000 / 1000) - 1000 log(1e-6 /
# 500) - 4 (log 1000 + 1.5) = 23215.36 (a cluster of copies is summed as
# its one observation taken n times, without the walk of its members).
m <- mhclust(rep(c(0, 10), 500))
m$merge[, 999]
m$size[999]
round(m$crit[999])
# Model 2 of 0, 1 and 5 (eta = 1e-6; the volume lambda of the clusters of
# two or more members, summed and divided by the clusters before the merge):
# 0 and 1 join first (half their squared distance, 0.5, the least), with
# lambda = 0.25 / 3 and the increment 3 log(lambda + eta) + 0.5 / lambda -
# (3 log(1e-6) + 1) - 2 (log 2 + 1.5) = 34.6056; then 5 with lambda = (14 /
# 3) / 2, 3 log(lambda + eta) + 14 / lambda less the last value and 2 (log 3
# + 1.5): 4.7994; the criterion values sum them from the end.
m <- mhclust(c(0, 1, 5), model = 2)
m$merge
round(m$crit, 3)
