# Missing distances or similarities are refused with one error in the
# words of hclust, before the compiled routine sees them.
hclust(c(1, NA, 3))
d <- matrix(c(0, NA, 1, NA, 0, 2, 1, 2, 0), 3)
hclust(d)
hclust(sim = -d)
# without them the tree is as before
hclust(c(1, 3, 2), "connected")$height
