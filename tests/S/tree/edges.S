# The tree functions at their edges.  Expected numbers are closed forms,
# worked in make_edges.py beside this file.
# A classification tree of y = 1 1 1 2 2 2 on x = 1..6: one split at 3.5
# into pure leaves.  The pruning and shrinking routines read its class
# proportions (they were handed the class codes, which gave a test
# deviance of -1120.7 and corrupted the session's memory).
tc <- tree(1:6, c(1, 1, 1, 2, 2, 2), nclass = 2, minsize = 2, mincut = 1, mindev = 0)
tc$frame$left; tc$where
# test set: class 1 and class 2 both at the left leaf (row 2); a class of
# proportion 0 counts as 1/(10 n): 6.802395, then the root: 2.772589
pc <- prune.tree(tc, ynew = c(1, 2), where = c(2, 2))
round(pc$test.dev, 6); pc$size
# alpha = 1 keeps the proportions (the class 2 observation then has
# proportion 0 at its leaf: Inf); alpha = 0.5 gives theta = 0.8, leaf
# proportions 0.9/0.1, size 1.8 and test deviance 4.815891
s <- shrink.tree(tc, alpha = c(1, 0.5), ynew = c(1, 2), where = c(2, 2))
round(s$size, 6); round(s$test.dev, 6); s$yval
# With k and a test set the sequence keeps its own sizes and test
# deviances; the picks of the geometric means of neighbouring k come apart.
# Test set = training set, so each subtree's test deviance is its deviance.
t2 <- tree(1:40, (1:40)^2)
pr <- prune.tree(t2, k = c(0.1, 10, 1000, 1e6, 1e7), ynew = (1:40)^2, where = t2$where)
pr$size; all(abs(pr$test.dev - pr$dev) <= 1e-9 * pr$dev); round(pr$k, 1)
round(pr$chosen, 2); pr$chosen.size
all(pr$chosen.test.dev == pr$test.dev[c(1, 1, 1, 4)])
# newdata with a column too few or too many is refused (it was read as
# more rows of fewer columns)
tx <- tree(cbind(rep(1:4, 10), 1:40), 1:40, nlevels = c(4, 0))
predict.tree(tx, matrix(1:40, 40))
predict.tree(tx, matrix(1:6, 2))
# a constant response, one row, a one-level factor: the root alone
tree(1:20, rep(3, 20))$frame$var
tree(5, 2)$frame$n
tree(rep(1, 20), 1:20, nlevels = 1)$frame$var
# weights that are all 0 over the rows in use
tree(1:20, (1:20)^2, weights = rep(0, 20))
tree(1:20, (1:20)^2, weights = c(rep(0, 19), 1))$frame$yval
cat("after\n")
# factor codes outside 1..nlevels were counted in the node but sent to no
# side of its splits; negative weights were taken
tree(rep(c(0, 1, 2, 5), 10), 1:40, nlevels = 4)
tree(rep(c(1.5, 1, 2, 3), 10), 1:40, nlevels = 4)
tree(1:40, 1:40, weights = c(-1, rep(1, 39)))
# every split of a 40-level factor: refused by its limit (it tried to
# allocate 17 GB), and a 32-level regression factor lists its K - 1 splits
tree.splits(rep(1:40, 2), 1:80, nlevels = 40)
length(tree.splits(rep(1:32, 2), 1:64, nlevels = 32, mincut = 1)$left)
# a font size of 0 or below wrote a file ghostscript stops on
# ("undefinedresult in stringwidth")
post.tree(t2, "edges0.ps", fsize = 0)
post.tree(t2, "edges0.ps", fsize = -5)
cat("end\n")
