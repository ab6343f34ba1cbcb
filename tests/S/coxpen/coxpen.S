# Penalised Cox fits with S penalty callbacks: ridge penalties and a frailty
# term of fixed variance, Breslow and Efron, right-censored and counting-
# process data, in the sorted (4) and sort-index (5) forms.  Reference
# values: the same penalised partial likelihood maximised with
# scipy.optimize (oracle.py).
x1 <- c(-1.78, 1.02, -2.06, 0.31, -0.12, 0.49, -0.98, -0.04, 1.89, 0.95, -1.37, 1.18, 0.52, -0.87, -0.88, -0.95, -0.78, -0.11, -0.31, 0.81, -0.5, -0.42, -1.25, -1.41, -1.28, 1.19, -2.09, 0.17, 0.29, -0.67)
x2 <- c(1.52, 1.39, 1.25, 0.09, 0.38, 0.8, 1.97, 1.16, 0.13, 0.62, 0.83, 1.59, 0.9, 0.85, 0.88, 1.5, 1.04, 1.62, 1.68, 0.94, 0.36, 0.4, 1.9, 1.27, 1.69, 1.55, 1.72, 1.43, 1.68, 0.68)
tstart <- c(0, 0, 0, 1, 0, 0, 4, 0, 0, 2, 0, 0, 0, 0, 0, 3, 0, 0, 3, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0)
tstop <- c(1, 3, 7, 4, 5, 4, 7, 7, 2, 4, 7, 7, 2, 4, 4, 6, 3, 2, 5, 4, 2, 3, 7, 4, 1, 1, 4, 3, 3, 4)
st <- c(1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0)
wt <- c(1.97, 0.92, 1.21, 0.79, 0.74, 1.08, 0.59, 1.63, 0.99, 1.68, 1.2, 1.48, 1.72, 1.37, 1.27, 1.11, 1.95, 0.99, 0.79, 1.05, 0.7, 1.95, 0.67, 1.9, 1.25, 1.23, 1.84, 0.94, 0.66, 0.66)
grp <- as.integer(c(1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4))
strat <- as.integer(c(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2))
cox.ridge0 <- c(0.069902599611866, -0.256933472208875, -60.2900692259408)
ag.ridge0 <- c(0.077621602241557, -0.213716175922122, -58.6439770617025)
cox.frail0 <- c(-0.0824535427464112, 0.144712472045635, 0.69857153332041, -0.0904998860260154, -0.986830454624334, 0.378758897436777, -38.765984235979)
ag.frail0 <- c(-0.084254139995208, 0.219507961475539, 0.616973127725639, -0.0659159822648762, -0.92571580068912, 0.37465858060709, -37.7636057903209)
cox.ridge1 <- c(0.0889812097751494, -0.394214001241624, -54.7491895825517)
ag.ridge1 <- c(0.0981550876061399, -0.35925591743861, -53.0672627476472)
cox.frail1 <- c(-0.0592273340757967, 0.0548101367983966, 0.669612731824321, -0.0377067625522924, -1.03650835602986, 0.404602226185482, -35.1008571630493)
ag.frail1 <- c(-0.0604743653868201, 0.117716619815489, 0.589746042819417, -0.0176238005358824, -0.976431993980826, 0.404309799686048, -34.0858685737577)
# _b starts from loglik 0, so that iteration 0 (whose pass reproduces the
# set-up value when there is no frailty term) is never taken as converged.
near <- function(a, b, tol) length(a) == length(b) && all(abs(a - b) <= tol * (1 + abs(b)))
n <- 30L
o4 <- order(strat * 100 + tstop)
flags <- as.integer(c(rep(0, 15), 1, rep(0, 13), 1))
sort5 <- as.integer(order(strat * 100 - tstop + 0.5 * st) - 1)
sortag <- as.integer(c(order(strat * 100 - tstop), order(strat * 100 - tstart)) - 1)
cums <- as.integer(c(16, 30))
ridge <- quote(list(coef2, -theta * coef2, rep(theta, 2), -theta/2 * sum(coef2^2), F))
frailty <- quote(list(coef1, -coef1/th, rep(1/th, 4), -sum(coef1^2)/(2 * th), F))
# One fit: kind "cox4", "ag4", "cox5" or "ag5"; ptype 2 (ridge on the two
# covariates) or 1 (frailty on the four groups).  Returns the coefficients
# (covariates, then frailties), the penalised log-likelihood, flag and the
# expected counts in the data's own order.
pfit <- function(kind, method, ptype, w = wt, maxiter = 30L) {
	fr <- new.frame(list(theta = 0.5, th = 0.8), T)
	nf <- if(ptype == 1) 4L else 0L
	if(ptype == 1) .Call("S_init_coxcall1", fr, 4L, frailty)
	else .Call("S_init_coxcall2", fr, 2L, ridge)
	sorted <- kind == "cox4" || kind == "ag4"
	idx <- if(sorted) o4 else 1:n
	X <- c(x1[idx], x2[idx])
	yy <- as.double(if(kind == "cox4" || kind == "cox5") c(tstop[idx], st[idx])
		else c(tstart[idx], tstop[idx], st[idx]))
	g <- grp[idx]
	n2 <- nf + 2L
	m <- as.integer(method)
	p <- as.integer(ptype)
	if(sorted) {
		a <- .C(paste("S_", substring(kind, 1, nchar(kind) - 1), "fit4_a", sep = ""), n, 2L, yy, X,
			double(n), w[idx], flags, double(2), double(2), double(2), double(1), m, p, 0L, nf, g)
		b <- .C(paste("S_", substring(kind, 1, nchar(kind) - 1), "fit4_b", sep = ""), maxiter, n, 2L,
			double(2), double(n2), double(2 * n2), double(2 * n2), 0., 0L, 1e-10, 1e-9, m, nf,
			double(max(nf, 1)), double(n2))
		cc <- .C(paste("S_", substring(kind, 1, nchar(kind) - 1), "fit4_c", sep = ""), n, 2L, m, double(n))
		ex <- double(n)
		ex[idx] <- cc[[4]]
		res <- list(c(b[[4]], b[[14]][seq(length = nf)]), b[[8]], b[[9]], ex, b[[1]])
	}
	else {
		srt <- if(kind == "cox5") sort5 else sortag
		a <- .C(paste("S_", substring(kind, 1, nchar(kind) - 1), "fit5_a", sep = ""), n, 2L, yy, X,
			double(n), w, cums, srt, double(2), double(2), double(2), double(1), m, p, 0L, nf, g)
		b <- .C(paste("S_", substring(kind, 1, nchar(kind) - 1), "fit5_b", sep = ""), maxiter, n, 2L,
			cums, double(2), double(n2), double(2 * n2), double(2 * n2), 0., 0L, 1e-10, 1e-9,
			m, nf, double(max(nf, 1)), double(n2))
		cc <- .C(paste("S_", substring(kind, 1, nchar(kind) - 1), "fit5_c", sep = ""), n, 2L, cums, m,
			double(n))
		res <- list(c(b[[5]], b[[15]][seq(length = nf)]), b[[9]], b[[10]], cc[[5]], b[[1]])
	}
	clear.frame(fr)
	res
}
refs <- list(cox.ridge0, ag.ridge0, cox.ridge1, ag.ridge1)
i <- 0
for(method in 0:1) for(kind in c("cox", "ag")) {
	i <- i + 1
	r <- refs[[i]]
	f4 <- pfit(paste(kind, 4, sep = ""), method, 2)
	f5 <- pfit(paste(kind, 5, sep = ""), method, 2)
	print(c(near(f4[[1]], r[1:2], 1e-6), near(f4[[2]], r[3], 1e-10), f4[[3]],
		near(f5[[1]], f4[[1]], 1e-10), near(f5[[2]], f4[[2]], 1e-12), f5[[3]]))
}
refs <- list(cox.frail0, ag.frail0, cox.frail1, ag.frail1)
i <- 0
for(method in 0:1) for(kind in c("cox", "ag")) {
	i <- i + 1
	r <- refs[[i]]
	f4 <- pfit(paste(kind, 4, sep = ""), method, 1, rep(1., n))
	f5 <- pfit(paste(kind, 5, sep = ""), method, 1, rep(1., n))
	# With the frailty block held as its diagonal the steps converge
	# linearly: at the likelihood tolerance the frailties are within 1e-4.
	# With unit weights the expected counts add up to each stratum's events.
	ev <- c(sum(st[strat == 1]), sum(st[strat == 2]))
	print(c(near(f4[[1]], r[1:6], 1e-4), near(f4[[2]], r[7], 1e-10), f4[[3]],
		near(f5[[1]], f4[[1]], 1e-6), near(f5[[2]], f4[[2]], 1e-12), f5[[3]],
		near(c(sum(f4[[4]][strat == 1]), sum(f4[[4]][strat == 2])), ev, 1e-10),
		near(f5[[4]], f4[[4]], 1e-8)))
}
