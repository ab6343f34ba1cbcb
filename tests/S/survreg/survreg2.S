# Weighted censored location-scale fits with two strata scales (S_survreg2)
# and the single-scale Newton fit (S_survreg), four distributions, every
# status; reference values from the same likelihood written with
# scipy.stats and maximised with scipy.optimize (oracle.py).
x <- c(0.484, 0.507, -0.07, -0.793, 0.934, -0.358, -0.599, 0.716, 0.026, -0.642, 0.501, 0.586, 0.108, 0.643, 0.222, -0.133, -0.379, 0.429, 0.804, -0.613, 0.22, -0.877, 0.102, -0.775, 0.511, 0.909, 0.89, 0.441, 0.462, 0.394, 0.098, -0.418, -0.15, 0.805, 0.989, 0.702, 0.337, -0.094, 0.297, 0.73)
y1 <- c(0.864, 0.306, 3.015, 0.371, 2.403, 3.995, 1.998, 1.063, 1.313, 2.568, 0.866, 1.838, 0.966, 1.688, 1.297, 1.06, 1.309, 2.094, 2.474, 0.203, 1.382, 0.633, 1.492, -0.705, 0.866, 2.224, 3.063, 0.435, 1.284, 1.927, 0.677, 3.437, 1.377, 1.96, 1.855, 2.624, 2.691, 4.198, 2.789, 1.169)
y2 <- c(1.824, 1.418, 3.769, 0.683, 3.723, 4.773, 3.381, 2.132, 2.324, 3.769, 1.673, 2.422, 1.306, 2.092, 1.726, 2.113, 1.948, 3.131, 3.564, 1.017, 2.105, 1.347, 2.942, 0.078, 2.311, 3.561, 3.951, 1.895, 1.543, 2.314, 1.21, 4.555, 2.858, 2.78, 3.09, 3.943, 3.099, 5.016, 3.224, 2.537)
st <- c(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3)
wt <- c(1.86, 0.87, 1.93, 1.82, 1.17, 1.49, 1.28, 1.66, 1.3, 1.93, 0.91, 0.69, 0.69, 1.93, 1.37, 1.56, 1.4, 1.42, 1.42, 1.33, 1.35, 1.78, 1.12, 1.26, 1.79, 1.87, 1.96, 0.62, 1.2, 1.49, 1.81, 1.77, 0.86, 1.92, 1.09, 1.28, 1.44, 1.26, 1.68, 1.5)
strat <- as.integer(c(1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2))
ref2.1 <- c(2.53127803717074, -0.312906051815948, 0.487377097007731, 0.142415334558782, -68.1847279204173)
ref1.1 <- c(2.46488749839774, -0.273064215021315, 0.212702921374983, -48.0013939938682)
ref2.2 <- c(1.73127933973481, 0.400294735868048, -0.032183683288768, -0.436166179862236, -65.4429321991817)
ref1.2 <- c(1.68569177243898, 0.370895729547146, -0.349395227237784, -46.3531276410789)
ref2.3 <- c(1.83837687576801, 0.275365638874292, 0.503893405146113, 0.152390564223329, -65.4897982233888)
ref1.3 <- c(1.77269979894705, 0.2436328510903, 0.216212544943213, -46.2341578902812)
ref2.4 <- c(1.37301074054525, 0.871613953520673, 0.214844683929337, -1.27316432235416, -62.4803799344644)
ref1.4 <- c(1.42117037306524, 0.833639318182099, -0.733866902978287, -46.5641691929735)
near <- function(a, b, tol) length(a) == length(b) && all(abs(a - b) <= tol * (1 + abs(b)))
y3 <- c(y1, y2, st)
X <- c(rep(1, 40), x)
fit2 <- function(d, wts = wt, ns = 2L, beta = c(mean(y1), 0, 0, 0), maxiter = 100L, eps = 1e-10)
	.C("S_survreg2", as.integer(maxiter), 40L, 2L, y3, 3L, X, wts, double(40), beta, ns, strat,
		double(3 * 4 + 16), double(16), double(1), 0L, eps, 1e-9, as.integer(d), 0L)
refs2 <- list(ref2.1, ref2.2, ref2.3, ref2.4)
refs1 <- list(ref1.1, ref1.2, ref1.3, ref1.4)
for(d in 1:4) {
	f <- fit2(d)
	print(c(near(f[[9]], refs2[[d]][1:4], 1e-5), near(f[[14]], refs2[[d]][5], 1e-9), f[[15]]))
}
# S_survreg, unweighted with one scale: nparms 1, log sigma estimated.
for(d in 1:4) {
	f <- .C("S_survreg", 100L, 40L, 2L, y3, 3L, X, double(40), c(mean(y1), 0, 0), 1L,
		c(0., 0.), double(9), double(9), double(2), 0L, 1e-10, double(240), as.integer(d))
	print(c(near(f[[8]], refs1[[d]][1:3], 1e-5), near(f[[13]][2], refs1[[d]][4], 1e-9), f[[14]]))
}
# The same fit through S_survreg2 with one stratum and unit weights.
f <- fit2(3, rep(1., 40), 1L, c(mean(y1), 0, 0))
near(f[[9]], ref1.3[1:3], 1e-5)
# Step halving: from log sigma 2 the Newton step (u after maxiter 0) would
# lower log sigma by far more than 1.1; the first halving takes half the
# step for the coefficients and a fall of exactly 1.1 for log sigma.
f1 <- function(beta, maxiter, eps = 1e-10) .C("S_survreg2", as.integer(maxiter), 40L, 2L, y3, 3L,
	X, rep(1., 40), double(40), beta, 1L, strat, double(18), double(9), double(1), 0L, eps, 1e-9, 3L, 0L)
b0 <- c(1.8, 0.2, 2)
s0 <- f1(b0, 0)[[12]][1:3]
s0[3] < -2.2
b1 <- f1(b0, 1)
near(b1[[9]], c(b0[1:2] + s0[1:2]/2, 0.9), 1e-12)
b1[[15]]
# With a loose tolerance the halved point is accepted as converged at the
# second iteration: flag 1000 instead of the rank.
b2 <- f1(b0, 5, 0.5)
c(b2[[1]], b2[[15]])
near(b2[[9]], b1[[9]], 1e-12)
# A user distribution: S code returning the Gaussian's five blocks
# (F, 1 - F, f, f'/f, f''/f) for the 40 values and the 10 upper interval
# ends reproduces the Gaussian fit.
user <- function(expr, nz) {
	fr <- new.frame(list(), T)
	.Call("S_init_survcall", fr, nz, expr)
	r <- .C("S_survreg3", 100L, 40L, 2L, y3, 3L, X, wt, double(40), c(mean(y1), 0, 0, 0), 2L,
		strat, double(28), double(16), double(1), 0L, 1e-10, 1e-9, 0L, 0L)
	clear.frame(fr)
	r
}
gexpr <- quote(c(pnorm(zzeta), 1 - pnorm(zzeta), dnorm(zzeta), -zzeta, zzeta^2 - 1))
f3 <- user(gexpr, 50L)
f2 <- fit2(3)
c(near(f3[[9]], f2[[9]], 1e-7), near(f3[[14]], f2[[14]], 1e-12), f3[[15]])
user(quote(c(pnorm(zzeta), 1)), 50L)
# Registered for a different number of values than the fit hands over.
user(gexpr, 40L)
