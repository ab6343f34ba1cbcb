# Convex hulls and hull peeling.  25 rounded normal points; the hull and
# the peeled layers were found with SciPy's ConvexHull (black box), peeling
# by deleting each hull's vertices and repeating.
x <- c(0.0012, 0.2987, -0.2741, -0.8906, -0.4547, -0.9916, 0.0601, 1.3402, -0.4922, -0.6205,
  0.4898, 0.3569, 0.1054, -0.9305, -0.0293, 0.6953, -1.3442, -0.4576, -1.9012, -1.2895, -1.8417,
  -0.2351, -1.2674, 0.2713, 0.1568)
y <- c(-0.1869, -2.5168, -0.5387, -0.0485, 0.1133, -1.5301, -0.4778, -0.9785, -0.8088, 1.0609,
  -0.8075, -0.0325, 0.8844, -0.5836, -0.1117, 0.1105, 0.0638, -1.2251, 0.0761, 1.3588, -1.5471,
  0.8594, 0.1194, -0.6415, 2.0004)
h <- chull(x, y)
sort(h)
# SciPy lists 8 25 20 19 21 2 counter-clockwise; the hull here runs clockwise
r <- rev(h)
k <- match(8, r)
all(c(r[k:6], r[seq(length = k - 1)]) == c(8, 25, 20, 19, 21, 2))
p <- chull.peel(x, y)
all(p$layer == c(4, 1, 5, 4, 4, 2, 4, 1, 4, 2, 2, 3, 2, 3, 4, 2, 2, 3, 1, 1, 1, 3, 3, 3, 1))
p$count
all(sort(p$order) == 1:25)
all(p$layer[p$order] == rep(1:5, p$count))
# two peels only: the 13 points left form layer 3
chull.peel(x, y, maxpeel = 2)$count
# a square with its centre: 4 corners, then the centre
sq <- cbind(c(0, 1, 1, 0, 0.5), c(0, 0, 1, 1, 0.5))
sort(chull(sq))
sq.p <- chull.peel(sq)
sq.p$layer
sq.p$count
# collinear points: no hull, one layer
chull(1:4, c(2, 4, 6, 8))
cl <- chull.peel(1:4, c(2, 4, 6, 8))
c(cl$layer, cl$count)
# fewer than three points, no peels, no points
chull.peel(c(1, 2), c(1, 5))$count
chull.peel(sq, maxpeel = 0)$count
chull.peel(double(0), double(0))$count
# a hull vertex given twice: both with keep, one without
xr <- c(0, 2, 2, 0, 1, 2)
yr <- c(0, 0, 2, 2, 1, 2)
sort(chull(xr, yr, keep = T))
length(chull(xr, yr))
# a point on a hull edge: kept with keep, dropped without
sort(chull(c(0, 2, 2, 0, 1), c(0, 0, 2, 2, 0), keep = T))
sort(chull(c(0, 2, 2, 0, 1), c(0, 0, 2, 2, 0)))
# The interior point is G = (2, 2); (0, 4) lies on the edge from (0, 0) to
# (0, 6), right after (0, 0) in angle and exactly as far from G.  It is
# listed once, and peeling takes all four points as one layer.
xt <- c(0, 6, 0, 0)
yt <- c(0, 0, 6, 4)
sort(chull(xt, yt, keep = T))
pt <- chull.peel(xt, yt)
c(pt$layer, pt$count)
