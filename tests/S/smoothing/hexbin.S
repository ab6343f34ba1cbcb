# Hexagon cells, binning, smoothing and erosion; two-way histograms.
i <- 1:40
x <- ((i * 0.6180339887) %% 1) * 10
y <- ((i * 0.41421356) %% 1) * 5
b <- hexbin.cells(x, y, size = 5, xbnds = c(0, 10), ybnds = c(0, 5))
b$dimen
id <- hexbin.id(x, y, b)
id
b$cell
b$count
sum(b$count)
# centres of mass of one cell are the means of its points
k <- b$cell[1]
round(c(b$xcm[1] - mean(x[id == k]), b$ycm[1] - mean(y[id == k])), 5)
# a point at a lattice centre is in the even-row cell
hexbin.id(as.double(c(0, 2)), as.double(c(0, 0)), b)
# points and heights of different lengths are refused
hexbin.id(as.double(c(0, 2)), as.double(0), b)
# no point in the lattice: no cells and no rows
.Fortran("sshexbin", as.single(-5), as.single(-5), cell = integer(6), count = integer(6),
	single(6), single(6), as.single(1), as.single(1), as.single(c(0, 1)), as.single(c(0, 1)),
	bnd = 2:3, n = 1:1)[c("n", "bnd")]
# an isolated hexagon of count c erodes in the first pass at c - 6 ((c - 1) div 6)
hexbin.erode(as.integer(13), as.integer(17), as.integer(c(8, 7)))
# two isolated cells: both lose 6 a pass until the smaller is gone (6), then
# the larger (17 - 6 - 12 + 12 = 11)
hexbin.erode(as.integer(c(13, 40)), as.integer(c(17, 6)), as.integer(c(8, 7)))
# two neighbouring cells: each has five empty sides
hexbin.erode(as.integer(c(17, 18)), as.integer(c(9, 20)), as.integer(c(6, 7)))
# smoothing a cell in the middle spreads 48, 4 and 1 over two rings; near
# the edge of the lattice positions off the lattice are dropped
s <- hexbin.smooth(as.integer(25), as.integer(1), 7, 63)
s$count[s$cell == 25]
c(length(s$cell), sum(s$count))
s <- hexbin.smooth(as.integer(1), as.integer(1), 7, 63)
c(length(s$cell), sum(s$count))
xb <- as.double(0:2)
hist2d(as.double(c(0, 2, 1, 1.5, -1)), c(0.5, 0.5, 1, 1.9, 0), xb, xb)
hist2d(as.double(c(0, 2, 1, 1.5, -1)), c(0.5, 0.5, 1, 1.9, 0), xb, c(0, 0.5, 2), density = T)
hist2d(as.double(5), as.double(5), xb, xb, density = T)
