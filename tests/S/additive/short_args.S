# The spline, smoothing-spline and super-smoother routines called through
# .C and .Fortran with vectors shorter than their sizes say, and sizes that
# are huge, negative or NA: each is refused before anything is read or written.
u <- as.double(1:5 / 5)
kn <- as.double(c(0, 0, 0, 0, 1, 1, 1, 1))
.Fortran("sknotl", u, 40000:40000, knot = double(11), k = integer(1))
.Fortran("sknotl", u, 5:5, knot = double(3), k = integer(1))
.Fortran("sknotl", u, -2147483647:-2147483647, knot = double(11), k = integer(1))
.Fortran("bvalus", 100000:100000, kn, as.double(1:4), 4:4, u, s = double(5), 0:0)
.Fortran("bvalus", 5:5, kn, as.double(1:4), 100000:100000, u, s = double(5), 0:0)
.Fortran("orth", as.double(1:4), Z = double(4), 4:4, 2:2, alpha = double(2), norm2 = double(4))
.Fortran("orth", as.double(1:4), Z = double(16), 100000:100000, 2:2, alpha = double(2), norm2 = double(4))
.C("spline_basis", kn, 4:4, 4:4, 0.5, 0:0, 100000:100000, basis = double(4), offsets = integer(1))
.C("spline_basis", kn[1:2], 4:4, 4:4, 0.5, 0:0, 1:1, basis = double(4), offsets = integer(1))
.C("spline_value", kn, as.double(1:3), 4:4, 4:4, 0.5, 1:1, 0:0, y = double(1), 0)
.C("spline_value", kn, as.double(1:4), 4:4, 4:4, 0.5, 100000:100000, 0:0, y = double(1), 0)
.Fortran("supsupsmu8", 100000:100000, u, u, u, 1:1, as.double(0), as.double(0), smo = double(5), double(35))
.Fortran("supsupsmu8", 5:5, u, u, u, 1:1, as.double(0), as.double(0), smo = double(5), double(1))
.Fortran("qsbart", as.double(1), as.double(0), u, u, u, 100000:100000, kn, 4:4, coef = double(4), ty = double(5), lev = double(5), crit = double(1), c(3:3, 1:1), spar = 0.5, c(-1.5, 1.5, 0.001), 0:0, work = double(73), 4:4, 1:1, ier = integer(1))
.Fortran("qsbart", as.double(1), as.double(0), u, u, u, 5:5, kn, 4:4, coef = double(4), ty = double(5), lev = double(5), crit = double(1), c(3:3, 1:1), spar = 0.5, c(-1.5, 1.5, 0.001), 0:0, work = double(7), 4:4, 1:1, ier = integer(1))
# right sizes: the cubic on one interval with coefficients 1:4 at 1/2 is
# their Bernstein mean (1 + 3*2 + 3*3 + 4)/8
.C("spline_value", kn, as.double(1:4), 4:4, 4:4, 0.5, 1:1, 0:0, y = double(1), 0)$y
# additive-model, ace and avas entries
X <- as.double(c(rep(1, 5), 1:5))
.Fortran("glmfit", X, 100000:100000, 2:2, 0:0, y = u, w = u, coef = double(2), eta = double(5), effects = double(5), double(10), double(2), 0:0, 1:2, double(15))
.Fortran("glmfit", X, 5:5, 2:2, 0:0, y = u, w = u, coef = double(2), eta = double(5), effects = double(5), double(10), double(2), 0:0, 1:2, double(1))
.Fortran("bakfit", 0:0, X, control = as.integer(c(5, 2, 1, 1, 0, 10, 0)), y = u, w = u, 1:1, spar = as.double(0), dof = as.double(4), integer(1), 5:5, etal = double(5), s = double(5), eta = double(5), coef = double(2), var = double(5), as.double(1e-4), double(10), double(2), 1:2, double(26))
.Fortran("acemace", 1:1, 100000:100000, as.single(u), as.single(u), as.single(u), 1:2, as.single(0.01), 1:1, tx = single(5), ty = single(5), rsq = single(1), ierr = integer(1), integer(10), single(60), iter = integer(1))
.Fortran("avas", 1:1, 5:5, as.single(u), as.single(u), as.single(u), 1:2, as.single(0.01), tx = single(5), ty = single(5), rsq = single(1), ierr = integer(1), integer(15), single(1), span = as.single(0), iter = integer(1), iters = single(200))
# values that address the data: a smooth term's column, a rank, a derivative order
.Fortran("bakfit", 0:0, X, control = as.integer(c(5, 2, 1, 1, 0, 10, 0)), y = u, w = u, 100000:100000, spar = as.double(0), dof = as.double(4), 1:5, 5:5, etal = double(5), s = double(5), eta = double(5), coef = double(2), var = double(5), as.double(1e-4), double(10), double(2), 1:2, double(26))
.Fortran("bakfit", 0:0, X, control = as.integer(c(5, 2, 1, 1, 0, 10, 0)), y = u, w = u, 2:2, spar = as.double(0), dof = as.double(4), 1:5, 100000:100000, etal = double(5), s = double(5), eta = double(5), coef = double(2), var = double(5), as.double(1e-4), double(10), double(2), 1:2, double(26))
.Fortran("glmfit", X, 5:5, 2:2, 0:0, y = u, w = u, coef = double(2), eta = double(5), effects = double(5), double(10), double(2), -1:-1, 1:2, double(15))
.Fortran("bvalus", 5:5, kn, as.double(1:4), 4:4, u, s = double(5), -2147483647:-2147483647)

# the loess term, the classification checks and importance, and the
# integral of a piecewise-linear function
lo.x <- (1:30)/30
sm <- as.single(c(1, 1, 2, 1, 1, rep(0, 9), 1, 3))
sm2 <- sm
sm2[4] <- 100000
.Fortran("lo0", lo.x, 2 + 3 * lo.x, as.double(rep(1, 30)), 100000L, 1L, 1L, 200L, 0.5, 1L, 1:30, 30L, double(1), double(30), double(30), double(2), integer(5000), 5000L, 20000L, double(20000), double(2000))
.Fortran("lo0", lo.x, 2 + 3 * lo.x, as.double(rep(1, 30)), 30L, 1L, 1L, 200L, 0.5, 1L, 1:30, 30L, double(1), double(30), double(30), double(2), integer(5000), 5000L, 20000L, double(20000), double(20))
.Fortran("lo0", lo.x, 2 + 3 * lo.x, as.double(rep(1, 30)), 30L, 1L, 1L, 200L, 0.5, 1L, 1:30, 30L, double(1), double(30), double(30), double(2), integer(50), 100000L, 20000L, double(20000), double(2000))
.Fortran("diagc", 2L, 100000L, as.single(c(0.5, 0.5)), as.single(c(1e20, 0, 0, 0)), as.single(c(1, 2)), integer(1))
.Fortran("clsfy", as.single(c(0.5, 0.5)), as.single(c(1e20, 0, 0, 0)), as.single(c(0.6, 0.4)), sm2, integer(1), single(1))
.Fortran("import", 1L, 1L, 2L, 1L, 100000L, as.single(rep(1, 4)), as.single(4), as.single(c(0, 5, 1, 6, 2, 7, 3, 9)), as.single(1), as.single(c(1, 0)), as.single(1), as.single(c(0, 1, 4, 9)), as.single(c(0, 1, 2, 3)), single(32), single(4), single(4))
.Fortran("ctsub", 100000L, as.single(c(1, 2, 4)), as.single(c(1, 1, 1)), as.single(c(0, 3, 5)), single(3))
.Fortran("lo0", lo.x, 2 + 3 * lo.x, as.double(rep(1, 30)), 30L, 1L, 1L, 200L, 0.5, 1L, c(-100000L, 2:30), 30L, double(1), double(30), double(30), double(2), integer(5000), 5000L, 20000L, double(20000), double(2000))
.Fortran("lo0", lo.x, 2 + 3 * lo.x, as.double(rep(1, 30)), 30L, 5000L, 1L, 200L, 0.5, 1L, 1:30, 30L, double(1), double(30), double(30), double(2), integer(5000), 5000L, 20000L, double(20000), double(200000))
# right sizes: the integral of the constant 2 from u(1) = 0 to y is 2y
.Fortran("ctsub", 3L, as.single(c(0, 1, 2)), as.single(c(2, 2, 2)), as.single(c(1, 2, 0.5)), ty = single(3))$ty
# the projection-pursuit pieces, the smoother of one variable and the
# additive-model spline with a count far beyond their vectors
.Fortran("pool", 100000:100000, as.single(1:5), as.single(1:5), as.single(rep(1, 5)), as.single(0.5))
.Fortran("ppder", 100000:100000, as.single(1:5), as.single(1:5), as.single(rep(1, 5)), as.single(0.1), d = single(5), single(15))
.Fortran("ppconjg", 100000:100000, as.double(c(2, 0, 2)), as.double(c(1, 1)), x = double(2), as.single(1e-4), 10:10, double(8))
.Fortran("smothr", 1:1, 100000:100000, as.single(1:5), as.single(1:5), as.single(rep(1, 5)), smo = single(5), single(35))
.Fortran("yhat", as.single(1), as.single(c(100000, 1, 1, 3, 1, 1, 2, 1, 1, 10, 20, 40, 0, 1, 2, 0)), pred = single(1))
.Fortran("splsm", u, u, u, 100000:100000, 1:5, 5:5, spar = 1e5, df = 0., smo = double(5), s0 = double(1), var = double(5), 1:1, double(254))
# right sizes: the linear smoother's least-squares line through (1..5, 0 2 2 2 4) has slope 0.8
round(.Fortran("smothr", 4:4, 5:5, as.single(1:5), as.single(c(0, 2, 2, 2, 4)), as.single(rep(1, 5)), smo = single(5), single(35))$smo, 5)
