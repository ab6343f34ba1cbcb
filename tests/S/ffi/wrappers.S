# Wrappers check the lengths and values they hand their routines, which
# check nothing: short vectors were read past their ends (or ended the
# session), and now either recycle as the function says or are refused with
# the function's own message.
# Colours recycle to the longest of red, green and blue: (1, 1, 0),
# (0.5, 1, 0), (0.2, 1, 0) have value 1, saturation 1 and hues 60, 90 and
# 108 degrees (1/6, 1/4, 3/10 of the circle); lightness 1/2.
rgb2hsv(c(1, .5, .2), 1, 0)
rgb2hsl(c(1, .5, .2), 1, 0)
rgb2hsv(1, numeric(0), 1)
rgb2hsl("red", 1, 1)
# hexagon bins: one size and shape, bounds as ranges
hexbin.cells(1:10, 1:10, size = c(2, 20))
hexbin.cells(1:10, 1:10, shape = 0)
hexbin.cells(rep(1, 10), 1:10)
hexbin.cells(1:10, 1:10, xbnds = 1)
# loess pseudovalues need one fitted value (weight, robustness) per value
loess.pseudovalues(1:10, 0)
loess.pseudovalues(1:3, c(1, 2, 3), weights = 1)
# the covariance must be p by p
mahalanobis(matrix(1:6, 3), c(0, 0), 1, inverted = T)
mahalanobis(matrix(1:6, 3), c(0, 0), matrix(c(1, 0, 0, 0, 1, 0, 0, 0, 1), 3))
# (the squared distances of (1, 0), (2, 0), (3, 0) from 0 under the identity)
mahalanobis(matrix(c(1, 2, 3, 0, 0, 0), 3), c(0, 0), matrix(c(1, 0, 0, 1), 2), inverted = T)
# merge pairs: names from 1 to n, each step joining two clusters not yet joined
mhtree(matrix(1:6, 2))
mhtree(matrix(c(1, 2, 1, 3, 2, 4), 2))
mhtree(matrix(c(1, 1), 2))
mhtree(1:2)
# the tree of (1, 2), (3, 4), (1, 3) and its cuts; (2, 3), (1, 2) puts the
# observation first
tr <- mhtree(matrix(c(1, 2, 3, 4, 1, 3), 2))
tr
mhtree(matrix(c(2, 3, 1, 2), 2))$merge
mhclass(tr$merge, 2)
mhclass(tr$merge, 1)
# (a cut into as many clusters as observations: each its own)
mhclass(tr$merge, 4)
mhclass(tr$merge, 0)
mhclass(tr$merge, 5)
mhclass(tr$merge, 1.5)
mhclass(tr, 2)
mhclass(matrix(c(-1, -2, 1, 1), 2), 1)
mhclass(matrix(c(-1, -2, -3, 2), 2), 1)
mhclass(matrix(c(-1, -2, -5, 1), 2), 1)
