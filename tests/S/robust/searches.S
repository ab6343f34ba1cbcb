# The genetic, elemental and fixed-size searches of robust regression and
# the minimum volume ellipsoid, called by name.  Reference values from NumPy
# (least squares, exhaustive searches) and SciPy (brentq on the scale
# equation) are written in below.
near <- function(a, b, tol = 1e-9) all(abs(a - b) <= tol * (1 + abs(b)))
x <- c(0.86, 2.37, 8.01, 5.82, 0.94, 4.33, 4.79, 1.6, 7.35, 1.14, 3.91, 5.17)
y <- c(8.99, 10.04, 13.45, 12.2, 1.52, 3.5, 1.98, 2.31, 4.2, 0.74, 3.09, 3.94)
n <- 12:12
X <- cbind(1, x)
storage.mode(X) <- "double"
Xt <- t(X)
prob <- cumsum((10:1) / 55)
gpar <- c(0.1, 0.2, 0.2, 0.1)
# the MM S-estimate by genetic search
gene <- function(its = matrix(0:0, 6, 10), nsub = integer(10), ngiven = 0:0, nrand = 20:20,
	nmar = 40:40) {
	.Fortran("s_genemm", X, y, n, 2:2, 10:10, gpar, nrand, nmar, its = its, 6:6, obj = double(10),
		integer(12), nsub = nsub, ngiven, prob, 1:1, as.double(1e-10), as.double(1e-7), 100:100,
		smin = double(1), theta = double(2), rs = double(12), double(12), integer(2), double(2),
		double(2), double(6), double(6), double(2), double(12), integer(6), 2:2,
		as.double(1.547645), as.double(0.5), as.double(0.6745), NAOK = T)
}
set.seed(21)
g1 <- gene()
set.seed(21)
g2 <- gene()
g3 <- gene()
identical(g1[c("its", "obj", "nsub")], g2[c("its", "obj", "nsub")])
identical(g1$its, g3$its)
all(g1$obj < 1e36)
g1$smin == min(g1$obj)
near(g1$rs, y - X %*% g1$theta)
# supplied members only: a rank-deficient one scores 1e36 and is never best
its <- matrix(c(5:5, 9:9, 0:0, 0:0, 0:0, 0:0, rep(3:3, 6), 1:6, rep(0:0, 42)), 6)
s <- gene(its, as.integer(c(2, 6, 6, rep(2, 7))), 3:3, 0:0, 0:0)
s$obj[2]
near(s$obj[1], 1.901030946373968, 1e-7)
near(s$smin, 1.901030946373968, 1e-7)
near(s$theta, c(1.1269890795631825, 0.4180967238689548))
# every member singular: no best member, scale 1e36 and NA coefficients
allsing <- gene(matrix(rep(c(3:3, 3:3, 0:0, 0:0, 0:0, 0:0), 10), 6), rep(2:2, 10), 10:10, 0:0, 0:0)
allsing$smin
allsing$theta
all(is.na(allsing$rs))
# fixed-size subsets: all 66 pairs reach the smallest scale (brentq over every pair)
hse <- function(iopt, iseed, nq = 2:2, nrep = 66:66, yy = y)
	.Fortran("s_hsesmm", X, as.double(yy), n, 2:2, nq, n, 0:0, 0:0, as.integer(iopt), 1:1,
		as.integer(nrep), as.double(0), as.double(1e-12), as.double(1e-7), 200:200,
		iseed = as.integer(iseed), ierr = integer(1), smin = double(1), theta = double(2),
		rs = double(12), it = integer(nq), double(nq * 2 + 2 * nq + 6 + 12), integer(2 + nq), 2:2,
		as.double(1.547645), as.double(0.5), as.double(0.6745))
h1 <- hse(3, 5)
h1$ierr
near(h1$smin, 1.901030946373968, 1e-8)
h1$it
near(h1$theta, c(1.1269890795631825, 0.4180967238689548))
identical(h1[-16], hse(3, 77)[-16])
# random subsets repeat for the same seed in a fresh table
r1 <- hse(1, 123, nrep = 30:30)
r1$ierr
# responses near 1e8 still accept a subsample
hse(3, 5, yy = 1e8 + 1e7 * (x - 4)^2)$ierr
hse(3, 5, nq = 13:13)
cat("after\n")
# least trimmed squares: supplied members give the trimmed means with ties
xt <- rbind(1, 1:8)
storage.mode(xt) <- "double"
yt <- 2 * (1:8) + 1 + c(0, 0, 0, 0, 1, -1, 1, -1)
lts <- function(x, y, its, nsub, ngiven, nrand, nmar, h, npop = 4:4, mdx = 6:6) {
	n <- as.integer(ncol(x))
	.Fortran("ltsreg", x, as.double(y), n, 2:2, npop, gpar, as.integer(nrand), as.integer(nmar),
		its = its, mdx, obj = double(npop), nsub = as.integer(nsub), as.integer(ngiven), 0:0,
		integer(mdx), double(n), cumsum(rep(1, npop) / npop), double(mdx * 2), double(mdx),
		integer(2), double(2), double(mdx), double(2), double(4), 0:0, integer(2 * mdx),
		as.integer(h))
}
itl <- matrix(c(1:4, 0:0, 0:0, 1:6, 1:1, 1:1, 1:1, 0:0, 0:0, 0:0, 1:1, 5:5, 8:8, 0:0, 0:0, 0:0), 6)
l <- lts(xt, yt, itl, c(4, 6, 3, 3), 4, 0, 0, 5)
l$obj[3]
near(l$obj[-3], c(0.5000000000000004, 0.1162448979591852, 0.14105186267348363), 1e-12)
# on clean data the best member reaches the exhaustive optimum (h = 7)
xl <- rbind(1, x)
storage.mode(xl) <- "double"
yl <- 1 + 0.5 * x + c(0.3, -0.2, 0.1, 0.4, -0.3, 0.05, -0.1, 0.2, -0.4, 0.1, 0, -0.15)
set.seed(2)
b <- lts(xl, yl, matrix(0:0, 7, 40), integer(40), 0, 500, 3000, 7, 40:40, 7:7)
set.seed(2)
identical(b, lts(xl, yl, matrix(0:0, 7, 40), integer(40), 0, 500, 3000, 7, 40:40, 7:7))
near(min(b$obj), 0.00182037147653244, 1e-10)
# least median of squares over all elemental subsets (h = 7), twice alike
lms <- function(np = 2:2, meth = "A", nsamp = 66:66)
	.Fortran("sublms", 1:1, np, n, 0:0, ldc = 3:3, as.double(1e-9), Xt, y, double(3), rep(1.0, 3),
		1:1, meth, 7:7, nsamp, coef = double(3), ibest = integer(2), double(12), rmax = double(12),
		rsq = double(1), iflag = integer(1), nsing = integer(1), ntry = integer(1), double(4),
		double(2), double(2), integer(2), double(12), double(12), integer(2), double(2), double(4),
		sraw = double(1), slms = double(1), as.double(1.4826))
m <- lms()
near(m$sraw, 0.863619344773791)
m$ibest
m$ntry
m$ldc
near(m$coef[3], m$slms)
identical(m, lms())
mr <- lms(meth = "R", nsamp = 30:30)
mr$ntry <= 90
identical(mr, lms(meth = "R", nsamp = 30:30))
.Fortran("sublms", 1:1, 12:12, n, 0:0, ldc = 13:13, as.double(1e-9), double(144), y, double(13),
	rep(1.0, 13), 1:1, "A", 7:7, 1:1, coef = double(13), ibest = integer(12), double(12),
	rmax = double(12), rsq = double(1), iflag = integer(1), nsing = integer(1), ntry = integer(1),
	double(144), double(12), double(12), integer(12), double(12), double(12), integer(12),
	double(12), double(24), sraw = double(1), slms = double(1), as.double(1.4826))
cat("after\n")
# the minimum volume ellipsoid: three points with mean 0 and covariance I,
# scaled to a squared distance of 4, give 4^2 times 1
pts <- cbind(c(sqrt(2), 0), c(-sqrt(2) / 2, sqrt(6) / 2), c(-sqrt(2) / 2, -sqrt(6) / 2), c(2, 0))
mve <- function(xt, pop, size, nstart, npop, nimm, nbirth, quan, maxsub = 3:3) {
	p <- as.integer(nrow(xt))
	n <- as.integer(ncol(xt))
	.Fortran("mvegen", xt, n, p, as.integer(npop), gpar, as.integer(nimm), as.integer(nbirth),
		pop = pop, maxsub, obj = double(npop), size = as.integer(size), as.integer(nstart),
		integer(maxsub), cumsum(rep(1, npop) / npop), as.integer(quan), double(p * p), double(p),
		double(p * p), as.double(1e-10), double(p), double(n), double(maxsub * p),
		integer(2 * maxsub), neval = integer(1), nsing = integer(1))
}
v <- mve(pts, matrix(1:3, 3), 3, 1, 1, 0, 0, 4)
near(v$obj, 16)
v$neval
mve(pts, matrix(c(1:1, 1:1, 1:1), 3), 3, 1, 1, 0, 0, 4)$obj
set.seed(4)
v1 <- mve(Xt[2:2, , drop = F], matrix(0:0, 3, 8), integer(8), 0, 8, 10, 20, 7, 3:3)
set.seed(4)
v2 <- mve(Xt[2:2, , drop = F], matrix(0:0, 3, 8), integer(8), 0, 8, 10, 20, 7, 3:3)
v3 <- mve(Xt[2:2, , drop = F], matrix(0:0, 3, 8), integer(8), 0, 8, 10, 20, 7, 3:3)
identical(v1, v2)
identical(v1$pop, v3$pop)
v1$neval
mve(pts, matrix(1:3, 3), 3, 1, 1, 0, 0, 4, 2:2)
cat("after\n")
