# The S functions over the tree routines, on the regression tree of
# y = 1 1 2 5 5 6 over x = 1..6 (cuts 3.5, 2.5 and 5.5, worked by hand).
t <- tree(1:6, c(1, 1, 2, 5, 5, 6), minsize = 2, mincut = 1, mindev = 0)
class(t)
t$frame$node; t$frame$left; t$frame$n; round(t$frame$yval, 5); t$where
# a value equal to a cut goes right: 3.5 lands in node 6
predict(t, c(3.5, 1, 6))
# a missing value goes right at both splits on x: node 7
predict(t, c(NA, 2))
p <- prune.tree(t)
p$size; round(p$k, 5); round(p$dev, 5)
s <- shrink.tree(t, 1)
round(shrink.tree(t, c(1, 0.5))$size, 5)
round(s$yval, 5); s$size
# every split of x at the root: m - 1 = 5 cuts
tree.splits(1:6, c(1, 1, 2, 5, 5, 6), mincut = 1)$cut
# classification with a factor predictor (levels a, b, c as codes 1..3)
tc <- tree(c(1, 1, 2, 2, 3, 3), c(1, 1, 2, 2, 1, 1), nlevels = 3, nclass = 2, minsize = 2, mincut = 1,
  mindev = 0)
tc$frame$left; tc$frame$yprob
# the drawing: leaves 72 points apart, each parent midway; ghostscript reads it
post.tree(t, "wtree.ps", title = "y on x")$x
w <- system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage wtree.ps 2>&1", intern = T)
length(w)
# lengths are checked before anything is written
tree(1:6, 1:5)
tree(1:6, 1:6, weights = 1:3)
tree.splits(1:6, 1:6, use = 1:2)
cat("after\n")
