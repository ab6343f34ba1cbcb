# Penalised parametric survival regression (S_survreg4, S_survreg5): with no
# penalty it is S_survreg2's fit; a ridge on the slope and a frailty term of
# fixed variance against the same penalised likelihood maximised with
# scipy.optimize (oracle.py).
x <- c(0.484, 0.507, -0.07, -0.793, 0.934, -0.358, -0.599, 0.716, 0.026, -0.642, 0.501, 0.586, 0.108, 0.643, 0.222, -0.133, -0.379, 0.429, 0.804, -0.613, 0.22, -0.877, 0.102, -0.775, 0.511, 0.909, 0.89, 0.441, 0.462, 0.394, 0.098, -0.418, -0.15, 0.805, 0.989, 0.702, 0.337, -0.094, 0.297, 0.73)
y1 <- c(0.864, 0.306, 3.015, 0.371, 2.403, 3.995, 1.998, 1.063, 1.313, 2.568, 0.866, 1.838, 0.966, 1.688, 1.297, 1.06, 1.309, 2.094, 2.474, 0.203, 1.382, 0.633, 1.492, -0.705, 0.866, 2.224, 3.063, 0.435, 1.284, 1.927, 0.677, 3.437, 1.377, 1.96, 1.855, 2.624, 2.691, 4.198, 2.789, 1.169)
y2 <- c(1.824, 1.418, 3.769, 0.683, 3.723, 4.773, 3.381, 2.132, 2.324, 3.769, 1.673, 2.422, 1.306, 2.092, 1.726, 2.113, 1.948, 3.131, 3.564, 1.017, 2.105, 1.347, 2.942, 0.078, 2.311, 3.561, 3.951, 1.895, 1.543, 2.314, 1.21, 4.555, 2.858, 2.78, 3.09, 3.943, 3.099, 5.016, 3.224, 2.537)
st <- c(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3)
wt <- c(1.86, 0.87, 1.93, 1.82, 1.17, 1.49, 1.28, 1.66, 1.3, 1.93, 0.91, 0.69, 0.69, 1.93, 1.37, 1.56, 1.4, 1.42, 1.42, 1.33, 1.35, 1.78, 1.12, 1.26, 1.79, 1.87, 1.96, 0.62, 1.2, 1.49, 1.81, 1.77, 0.86, 1.92, 1.09, 1.28, 1.44, 1.26, 1.68, 1.5)
strat <- as.integer(c(1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2))
ref4.ridge <- c(1.83987059481369, 0.261869305990546, 0.502465906646741, 0.152601355703709, -65.5078257002028)
ref4.frail <- c(0.13176583939072, 0.314471363146873, -0.0760829526798688, -0.370154263057693, 1.78926579684694, 0.202509684177919, 0.147690425003334, 0.169121237906669, -64.6187004479332)
ref2.3 <- c(1.83837687576801, 0.275365638874292, 0.503893405146113, 0.152390564223329, -65.4897982233888)
near <- function(a, b, tol) length(a) == length(b) && all(abs(a - b) <= tol * (1 + abs(b)))
y3 <- c(y1, y2, st)
X <- c(rep(1, 40), x)
grp <- as.integer((0:39 %/% 3) %% 4 + 1)
# nf frailty groups first, then intercept, slope and the two log scales.
fit4 <- function(routine, nf, ptype, beta, pdiag = 0L)
	.C(routine, 100L, 40L, 2L, y3, 3L, X, wt, double(40), beta, 2L, strat,
		double(3 * (nf + 4) + 4 * (nf + 4)), double(4 * (nf + 4)), double(4 * (nf + 4)), double(1),
		0L, 1e-11, 1e-9, 3L, 0L, as.integer(ptype), pdiag, as.integer(nf), grp, double(nf + 4))
b0 <- c(mean(y1), 0, 0, 0)
f <- fit4("S_survreg4", 0, 0, b0)
c(near(f[[9]], ref2.3[1:4], 1e-5), near(f[[15]], ref2.3[5], 1e-9), f[[16]])
run <- function(routine, nf, ptype, beta, expr1, expr2, dexpr = NULL, pdiag = 0L) {
	fr <- new.frame(list(), T)
	if(!is.null(expr1)) .Call("S_init_coxcall1", fr, 4L, expr1)
	if(!is.null(expr2)) .Call("S_init_coxcall2", fr, 4L, expr2)
	if(!is.null(dexpr)) .Call("S_init_survcall", fr, 50L, dexpr)
	r <- fit4(routine, nf, ptype, beta, pdiag)
	clear.frame(fr)
	r
}
ridge <- quote(list(coef2, c(0, -0.5 * coef2[2], 0, 0), c(0, 0.5, 0, 0), -0.25 * coef2[2]^2, F))
f <- run("S_survreg4", 0, 2, b0, NULL, ridge)
c(near(f[[9]], ref4.ridge[1:4], 1e-5), near(f[[15]], ref4.ridge[5], 1e-9), f[[16]])
# The same ridge as a full 4 x 4 second derivative.
ridgef <- quote(list(coef2, c(0, -0.5 * coef2[2], 0, 0), c(0, 0, 0, 0, 0, 0.5, rep(0, 10)),
	-0.25 * coef2[2]^2, F))
f <- run("S_survreg4", 0, 2, b0, NULL, ridgef, pdiag = 1L)
c(near(f[[9]], ref4.ridge[1:4], 1e-5), near(f[[15]], ref4.ridge[5], 1e-9), f[[16]])
frail <- quote(list(coef1, -coef1/0.8, rep(1/0.8, 4), -sum(coef1^2)/1.6, F))
f <- run("S_survreg4", 4, 1, c(0, 0, 0, 0, b0), frail, NULL)
c(near(f[[9]], ref4.frail[1:8], 1e-4), near(f[[15]], ref4.frail[9], 1e-9), f[[16]])
# Fixed frailties (flag 1): they keep their values, no penalty enters.
fixed <- quote(list(coef1, 0 * coef1, rep(1, 4), 100, T))
f <- run("S_survreg4", 4, 1, c(0.1, -0.1, 0.2, 0, b0), fixed, NULL)
f[[9]][1:4]
# S_survreg5 with the Gaussian's five blocks from S code gives S_survreg4's fit.
gexpr <- quote(c(pnorm(zzeta), 1 - pnorm(zzeta), dnorm(zzeta), -zzeta, zzeta^2 - 1))
g <- run("S_survreg5", 4, 1, c(0, 0, 0, 0, b0), frail, NULL, gexpr)
f <- run("S_survreg4", 4, 1, c(0, 0, 0, 0, b0), frail, NULL)
c(near(g[[9]], f[[9]], 1e-7), near(g[[15]], f[[15]], 1e-12), g[[16]])
# maxiter 0: the factor of the information at the start, the plain rank;
# L D L' rebuilt from imat (L) and fdiag (D^-1) is the information, whose
# dense rows the score test needs; here just L's unit diagonal and rank.
f <- .C("S_survreg4", 0L, 40L, 2L, y3, 3L, X, wt, double(40), b0, 2L, strat, double(28),
	double(16), double(16), double(1), 0L, 1e-11, 1e-9, 3L, 0L, 0L, 0L, 0L, grp, double(4))
c(f[[1]], f[[16]], f[[13]][c(1, 6, 11, 16)])
