# Mixed-effects Cox fits on a bdsmatrix penalty (S_coxfit6a/b/c, S_agfit6b,
# S_coxfit6d).  Reference values: the same penalised partial likelihood
# with dense indicator columns maximised with scipy.optimize, and the
# information of the random block by second differences (oracle.py).
x1 <- c(-1.78, 1.02, -2.06, 0.31, -0.12, 0.49, -0.98, -0.04, 1.89, 0.95, -1.37, 1.18, 0.52, -0.87, -0.88, -0.95, -0.78, -0.11, -0.31, 0.81, -0.5, -0.42, -1.25, -1.41, -1.28, 1.19, -2.09, 0.17, 0.29, -0.67)
x2 <- c(1.52, 1.39, 1.25, 0.09, 0.38, 0.8, 1.97, 1.16, 0.13, 0.62, 0.83, 1.59, 0.9, 0.85, 0.88, 1.5, 1.04, 1.62, 1.68, 0.94, 0.36, 0.4, 1.9, 1.27, 1.69, 1.55, 1.72, 1.43, 1.68, 0.68)
tstart <- c(0, 0, 0, 1, 0, 0, 4, 0, 0, 2, 0, 0, 0, 0, 0, 3, 0, 0, 3, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0)
tstop <- c(1, 3, 7, 4, 5, 4, 7, 7, 2, 4, 7, 7, 2, 4, 4, 6, 3, 2, 5, 4, 2, 3, 7, 4, 1, 1, 4, 3, 3, 4)
st <- c(1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0)
wt <- c(1.97, 0.92, 1.21, 0.79, 0.74, 1.08, 0.59, 1.63, 0.99, 1.68, 1.2, 1.48, 1.72, 1.37, 1.27, 1.11, 1.95, 0.99, 0.79, 1.05, 0.7, 1.95, 0.67, 1.9, 1.25, 1.23, 1.84, 0.94, 0.66, 0.66)
grp <- as.integer(c(1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4))
strat <- as.integer(c(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2))
A0 <- c(0.744379857818442, -0.27888470400896, -0.894778800805832, 0.429283702296356, 0.128749445396613, -0.139313659072531, -56.6353909534204, -55.0067590033571)
A0.draw <- c(-54.9661219733994, 0.726273493788712)
B0 <- c(0.719415996601757, -0.325140362878895, -0.803240341966962, 0.408964640641569, -0.0838242748571814, 0.0838242370023787, -0.138824381246461, 0.207261788751971, -55.3453409550568, -53.8955651872947)
A1 <- c(0.710273430402502, -0.236221721199171, -0.948170724740488, 0.474119008849715, 0.0601520004609006, -0.142253484267931, -50.9210933345102, -49.2344032555153)
A1.draw <- c(-49.2309473316606, 0.751718806756488)
B1 <- c(0.707527156571168, -0.308302555572425, -0.826799089235254, 0.427574610149119, -0.119272018126288, 0.119272023916899, -0.145554918887566, 0.101132405979561, -49.5562329724426, -48.0657194181829)
n <- 30L
near <- function(a, b, tol) length(a) == length(b) && all(abs(a - b) <= tol * (1 + abs(b)))
g2 <- (0:29) %% 2L
# Sigma_A = 0.5 I + 0.3 J: its inverse is 28/17 on the diagonal, -6/17 off it.
SigAi <- c(28, -6, -6, -6, 28, -6, -6, 28, -6, 28)/17
sortA <- as.integer(order(strat * 100 - tstop) - 1)
sortB <- as.integer(c(order(strat * 100 - tstop), order(strat * 100 - tstart)) - 1)
# Model A: right-censored, random intercepts of grp (one block) and a random
# slope on x2 (dense, variance 0.7), fixed x1.
setupA <- function(method, sparse, covar = c(x2, x1), nvar = 1L)
	.C("S_coxfit6a", n, nvar, 2L, as.double(c(tstop, st)), as.double(covar), double(n),
		wt, 1L + 1L, c(16L, 30L), sortA, 1L, grp - 1L, c(1L, 1L, 1L, 1L, 0L), 1L, 4L, 1L,
		double(nvar), double(nvar), as.integer(method), 1e-9, 1e-10, as.integer(sparse))
# Model B: counting process, random intercepts of grp (block) and of g2
# (dense, variance 0.5), fixed x1 and x2.
setupB <- function(method, sparse)
	.C("S_coxfit6a", n, 2L, 3L, as.double(c(tstart, tstop, st)), c(x1, x2), double(n),
		wt, 2L, c(16L, 30L), sortB, 2L, c(grp - 1L, 4L + g2),
		c(1L, 1L, 1L, 1L, 0L, 0L, 0L, 0L, 0L, 0L, 1L, 1L), 1L, 4L, 2L,
		double(2), double(2), as.integer(method), 1e-9, 1e-10, as.integer(sparse))
rmatA <- c(0, 0, 0, 0, 1/0.7)
rmatB <- as.double(c(0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 2))
finish <- function(nv3, ny) .C("S_coxfit6c", double(nv3), double(10), double((nv3 - 4) * nv3),
	double(10), double((nv3 - 4) * nv3), 0L, as.integer(ny))
# Fits at the maximum, Breslow (0) and Efron (1), sparsecalc 0 and 1.
for(m in 0:1) for(sp in 0:1) {
	a <- setupA(m, sp)
	b <- .C("S_coxfit6b", c(0L, 30L), double(6), double(2), SigAi, rmatA, double(1))
	ref <- if(m == 0) A0 else A1
	print(c(near(b[[2]][1:5], ref[1:5], 1e-6), near(b[[2]][6]/a[[18]], ref[6], 1e-6),
		near(b[[3]][2], ref[7], 1e-10)))
	# At the mode the draw gives pen 0 and the log partial likelihood; a draw
	# off the mode gives the quadratic form of the information.
	d <- .C("S_coxfit6d", 2L, b[[2]], c(b[[2]][1:5], b[[2]][1:5] + c(0.3, -0.2, 0.1, 0.25, -0.15)),
		double(2), double(2))
	dref <- if(m == 0) A0.draw else A1.draw
	# The fit's log partial likelihood: its PPL plus b' Sigma^-1 b / 2.
	q <- .C("S_bdsmatrix_prod", 1L, 4L, c(5L, 1L), SigAi, rmatA, 0.0, double(5), integer(4),
		b[[2]][1:5])[[9]]
	print(c(abs(d[[5]][1]) < 1e-12, near(d[[4]][1], b[[3]][2] + sum(q * b[[2]][1:5])/2, 1e-12),
		near(d[[4]][1], ref[8], 1e-6),
		near(d[[4]][2], dref[1], 1e-6), near(d[[5]][2], dref[2], 1e-5)))
	f <- finish(6L, 2L)
	print(f[[6]])
}
for(m in 0:1) for(sp in 0:1) {
	a <- setupB(m, sp)
	b <- .C("S_agfit6b", c(0L, 30L), double(8), double(2), SigAi, rmatB, double(1))
	ref <- if(m == 0) B0 else B1
	print(c(near(b[[2]][1:6], ref[1:6], 1e-6), near(b[[2]][7:8]/a[[18]], ref[7:8], 1e-6),
		near(b[[3]][2], ref[9], 1e-10)))
	d <- .C("S_agfit6d", 1L, b[[2]], b[[2]][1:6], double(1), double(1))
	q <- .C("S_bdsmatrix_prod", 1L, 4L, c(6L, 1L), SigAi, rmatB, 0.0, double(6), integer(4),
		b[[2]][1:6])[[9]]
	print(c(abs(d[[5]]) < 1e-12, near(d[[4]], b[[3]][2] + sum(q * b[[2]][1:6])/2, 1e-12),
		near(d[[4]], ref[10], 1e-6)))
	f <- finish(8L, 3L)
}
# One pass at the same coefficients: sparsecalc 0 and 1 give the same score,
# information (factored, and its inverse) and likelihood.
one <- function(model, m, sp) {
	if(model == "A") {
		setupA(m, sp)
		b <- .C("S_coxfit6b", c(0L, 0L), c(0.3, -0.1, 0.2, -0.4, 0.5, 0.2), double(2), SigAi, rmatA, double(1))
		c(b[[3]], b[[6]], unlist(finish(6L, 2L)[1:5]))
	} else {
		setupB(m, sp)
		b <- .C("S_agfit6b", c(0L, 0L), c(0.3, -0.1, 0.2, -0.4, 0.5, -0.3, 0.2, -0.2), double(2), SigAi, rmatB, double(1))
		c(b[[3]], b[[6]], unlist(finish(8L, 3L)[1:5]))
	}
}
for(model in c("A", "B")) for(m in 0:1) print(max(abs(one(model, m, 0) - one(model, m, 1))) < 1e-12)
# After one Newton step the random effects meet the recentring constraint
# sum_j (Sigma^-1 (b * fx))_j = 0: with this Sigma^-1 (block [1 .5 0 0; .5 2
# 0 0; 0 0 3 0; 0 0 0 4], slope row coupled 0.2 to the first intercept, 1.5
# on its diagonal) the column sums are 1.7, 2.5, 3, 4.
x <- setupA(1, 1)
b <- .C("S_coxfit6b", c(0L, 1L), double(6), double(2), c(1, .5, 0, 0, 2, 0, 0, 3, 0, 4),
	c(0.2, 0, 0, 0, 1.5), double(1))
abs(sum(c(1.7, 2.5, 3, 4) * b[[2]][1:4])) < 1e-12
max(abs(b[[2]][1:4])) > 0.01
f <- finish(6L, 2L)
# A last pass that only halves the step (the log-likelihood fell from -186.9
# to -535.4) leaves the factor of the last factored pass, here the start's:
# the draws and the finish see the same factor as after one pass at the start.
b0 <- as.double(c(2, 2, -2, -2, 4, -3))
drw <- b0[1:5] + c(0.3, -0.2, 0.1, 0.25, -0.15)
x <- setupA(0, 0)
h <- .C("S_coxfit6b", c(0L, 1L), b0, double(2), SigAi, rmatA, double(1))
h[[3]][2] < h[[3]][1]
dh <- .C("S_coxfit6d", 1L, b0, drw, double(1), double(1))
fh <- finish(6L, 2L)
x <- setupA(0, 0)
h0 <- .C("S_coxfit6b", c(0L, 0L), b0, double(2), SigAi, rmatA, double(1))
d0 <- .C("S_coxfit6d", 1L, b0, drw, double(1), double(1))
f0 <- finish(6L, 2L)
c(h[[6]] == h0[[6]], dh[[5]] == d0[[5]], dh[[4]] == d0[[4]],
	all(unlist(fh[2:5]) == unlist(f0[2:5])))
# A constant fixed-effect column keeps scale 1 and is dropped by its pivot.
a <- setupA(0, 0, c(x2, x1, rep(3, n)), 2L)
a[[17]][2]
a[[18]][2]
b <- .C("S_coxfit6b", c(0L, 30L), double(7), double(2), SigAi, rmatA, double(1))
c(near(b[[2]][1:5], A0[1:5], 1e-6), b[[2]][7], near(b[[3]][2], A0[7], 1e-10))
finish(7L, 2L)[[6]]
# ndraw 0 writes nothing; the routines need a set-up, and the right data type.
x <- setupA(0, 0)
b <- .C("S_coxfit6b", c(0L, 30L), double(6), double(2), SigAi, rmatA, double(1))
.C("S_coxfit6d", 0L, b[[2]], rep(9.5, 5), -1.5, -1.5)[3:5]
.C("S_agfit6b", c(0L, 30L), double(6), double(2), SigAi, rmatA, double(1))
f <- finish(6L, 2L)
finish(6L, 2L)
.C("S_coxfit6d", 1L, double(6), double(5), double(1), double(1))
