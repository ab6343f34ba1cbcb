# Loess work-array layout, state errors and the shared helpers.
z <- .Fortran("lowesd", 106:106, iv = integer(1849), 1849:1849, 2349:2349, v = double(2349),
	2:2, 100:100, 0.5, 2:2, 200:200, F)
# d, n, vc; the integer segments; the double segments; nnbr, k, state
z$iv[c(2, 3, 4)]
z$iv[c(7, 8, 9, 10, 22, 23, 25, 27)]
z$iv[c(13, 12, 15, 16, 18, 24, 34, 26)]
z$iv[c(19, 29, 28, 20, 33, 41, 42)]
z$v[1:4]
.Fortran("lowesd", 106:106, iv = integer(1848), 1848:1848, 2349:2349, v = double(2349),
	2:2, 100:100, 0.5, 2:2, 200:200, F)
.Fortran("lowesd", 106:106, iv = integer(1849), 1849:1849, 2348:2348, v = double(2349),
	2:2, 100:100, 0.5, 2:2, 200:200, F)
.Fortran("lowesd", 106:106, iv = integer(1849), 1849:1849, 2349:2349, v = double(2349),
	2:2, 100:100, 0.0, 2:2, 200:200, F)
.Fortran("lowesd", 105:105, iv = integer(1849), 1849:1849, 2349:2349, v = double(2349),
	2:2, 100:100, 0.5, 2:2, 200:200, F)
.Fortran("lowesd", 106:106, iv = integer(1849), 1849:1849, 2349:2349, v = double(2349),
	2:2, 100:100, 0.5, 3:3, 200:200, F)
# with the vertex influence matrix kept the arrays grow by nnbr nvmax and
# (d + 1) nvmax nnbr
w <- .Fortran("lowesd", 106:106, iv = integer(11849), 11849:11849, 32349:32349,
	v = double(32349), 2:2, 100:100, 0.5, 2:2, 200:200, T)$iv
w[c(25, 27, 34, 26)]
# the calling order: a second build, a direct fit between build and
# evaluation, evaluation before a build, the operator without influences
x <- c(0.5, 1.3, 2.1, 2.9, 4.2, 5, 5.4, 6.8, 7.7, 9.1)
y <- c(0.646, 1.397, 1.563, 1.206, 0.528, 0.708, 1.027, 2.761, 3.555, 3.352)
lay <- function(setLf) .Fortran("lowesd", 106:106, iv = integer(5000), 5000:5000, 20000:20000,
	v = double(20000), 1:1, 10:10, 0.8, 2:2, 200:200, setLf)
s <- lay(F)
.Fortran("lowese", iv = s$iv, 5000:5000, 20000:20000, v = s$v, 1:1, 1.0, f = double(1))
b <- .Fortran("lowesb", x, y, rep(1.5, 10), double(10), F, iv = s$iv, 5000:5000, 20000:20000,
	v = s$v)
.Fortran("lowesb", x, y, rep(1.5, 10), double(10), F, iv = b$iv, 5000:5000, 20000:20000, v = b$v)
.Fortran("lowesl", iv = b$iv, 5000:5000, 20000:20000, v = b$v, 1:1, 1.0, L = double(10))
.Fortran("lowesr", y, iv = b$iv, 5000:5000, 20000:20000, v = b$v)
f <- .Fortran("lowesf", x, y, rep(1.5, 10), iv = b$iv, 5000:5000, 20000:20000, v = b$v, 1:1, 1.0,
	double(1), 0:0, s = double(1))
f$iv[28]
.Fortran("lowese", iv = f$iv, 5000:5000, 20000:20000, v = f$v, 1:1, 1.0, f = double(1))
# refitting with the responses of the build keeps the vertex values
s <- lay(T)
b <- .Fortran("lowesb", x, y, rep(1.5, 10), double(10), F, iv = s$iv, 5000:5000, 20000:20000,
	v = s$v)
r <- .Fortran("lowesr", y, iv = b$iv, 5000:5000, 20000:20000, v = b$v)
vv <- b$iv[13] + 0:(2 * b$iv[6] - 1)
max(abs(r$v[vv] - b$v[vv])) < 1e-12
# machine constants for S code: 2^-52 at 4, 0 beyond 5
.Fortran("tmach", 4:4, x = double(1))$x == 2^-52
.Fortran("tmach", 7:7, x = double(1))$x
# an unknown error code gives the assert text
.Fortran("ehg182", 150:150)
# robustness weights: all residuals 0 give weights 1; a residual of six
# median absolute residuals gets 0
loess.robustness(double(5))
loess.robustness(c(1, -1, 1, -1, 6))
# pseudovalues with residuals of one size r: yhat + (36/31)(y - yhat)
p <- loess.pseudovalues(c(1, 2, 3, 4), c(1.5, 1.5, 3.5, 3.5))
round(p - (c(1.5, 1.5, 3.5, 3.5) + 36/31 * c(-0.5, 0.5, -0.5, 0.5)), 12)
# exact statistics: L = I gives trace n and no deltas; L = 1/n gives 1, n - 1, n - 1
id4 <- double(16)
id4[c(1, 6, 11, 16)] <- 1
.Fortran("lowesc", 4:4, id4, double(16), t = double(1), d1 = double(1),
	d2 = double(1))[c("t", "d1", "d2")]
.Fortran("lowesc", 4:4, rep(0.25, 16), double(16), t = double(1), d1 = double(1),
	d2 = double(1))[c("t", "d1", "d2")]
# approximate trace for degree 1, d = 1, span 0.5 (single-precision g1)
t <- .Fortran("ehg197", 1:1, 2:2, 1:1, 0.5, dk = integer(1), t = double(1))$t
c(t == 4.394999980926514, t == 4.395)
# delta approximation at trace = k is n - trace
.Fortran("ehg141", as.double(2), 10:10, 1:1, 2:2, 1:1, 0:0, dk = integer(1), d1 = double(1),
	d2 = double(1))[c("dk", "d1", "d2")]
# the selection: values 3, 1, 2, 2 with k = 2
s <- .Fortran("ehg106", 1:1, 4:4, 2:2, 1:1, c(3., 1., 2., 2.), pi = 1:4, 4:4)$pi
c(3, 1, 2, 2)[s[1:2]]
