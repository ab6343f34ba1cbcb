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
# counts and settings handed on as one value: empty or odd values refused
cubic.spline.grid(c(1, 2, 4), n = numeric(0))
cubic.spline.grid(c(1, 2, 4), from = 3, to = 3)
# (0 to 4 in steps of at most 4/(6 x 1.001), through the knots 2 and 3)
cubic.spline.grid(c(3, 2), from = 0, to = 4, n = 6)
bw.bins(c(1, 2, 3), nb = numeric(0))
bw.bins(c(1, 2, 3), nb = 0)
hexbin.smooth(c(25, 26), 1, 7, 63)
hexbin.smooth(25, 1, 0, 63)
hexbin.smooth(64, 1, 7, 63)
hexbin.erode(13, 17, 1:3)
hexbin.erode(c(13, 12), c(17, 1), c(8, 7))
hexbin.erode(57, 17, c(8, 7))
hexbin.id(1, 1, list(size = 5))
hist2d(1, 1, 1, c(0, 1))
hist2d(1, 1, c(1, 0), c(0, 1))
# splines: the knot vector holds length(coef) + ord values, in order
spline.value(c(0, 0, 1, 1), c(1, 2), 0.5, ord = 3)
spline.value(c(0, 1, 0, 1), c(1, 2), 0.5, ord = 2)
spline.value(c(0, 0, 1, 1), c(1, 2), 0.5, ord = 0)
# (the linear B-splines of knots 0, 0, 1, 1: the line from 1 to 2)
spline.value(c(0, 0, 1, 1), c(1, 2), 0.5, ord = 2)
spline.des(c(0, 0, 1, 1), 0.5, ord = "a")
spline.des(c(0, 0, 1, 1), 0.5, ord = 2, derivs = -1)
# robust MM regression: tuning constants positive, counts whole
x <- c(0.3, 1.2, 2.5, 0.7, 1.9, 3.1, 0.4, 2.2, 1.1, 2.8)
lmRob.mm(x, 2 * x, breakdown.c = 0)
lmRob.mm(x, 2 * x, nrand = NA)
lmRob.mm(x, 2 * x, maxit = 0)
lmRob.mm(x, 2 * x, tol = -1)
# loess at new points: y and weights one per row of x, newx with its columns
x <- c(0.3, 1.2, 2.5, 0.7, 1.9, 3.1, 0.4, 2.2, 1.1, 2.8)
loess.direct(x, 1, x)
loess.direct(x, x, x, weights = 1)
loess.direct(cbind(x, x), x, x)
loess.direct(x, x, x, span = 0)
# (a locally linear fit of a line is the line)
round(loess.direct(x, 2 * x + 1, c(1, 2), degree = 1), 6)
# contour lines to files: x and y as z's rows and columns
contour.save(1:3, 1:2, matrix(1:4, 2), 2.5, "c.txt")
