# Distribution functions: densities, probabilities, quantiles and random
# deviates of the seventeen distributions served by the four dispatch
# routines S_dfuns, S_pfuns, S_qfuns and S_rfuns, whose routine index is the
# distribution code.  Every dispatch call takes two parameter vectors; a
# one-parameter distribution passes 1 as the ignored second one, in a body
# within braces: a function whose body is the bare .Internal call passes its
# actual arguments straight to the routine, so its call image must be its
# formals.  The lower-tail and log flags of the probabilities act for beta,
# gamma and normal only, so only those three offer them.

dbeta <- function(x, shape1, shape2, log = F) .Internal(dbeta(x, shape1, shape2, log), "S_dfuns", T, 1)
pbeta <- function(q, shape1, shape2, lower.tail = T, log.p = F) .Internal(pbeta(q, shape1, shape2, lower.tail, log.p), "S_pfuns", T, 1)
qbeta <- function(p, shape1, shape2) .Internal(qbeta(p, shape1, shape2), "S_qfuns", T, 1)
rbeta <- function(n, shape1, shape2) .Internal(rbeta(n, shape1, shape2), "S_rfuns", T, 1)
dcauchy <- function(x, location = 0, scale = 1, log = F) .Internal(dcauchy(x, location, scale, log), "S_dfuns", T, 2)
pcauchy <- function(q, location = 0, scale = 1) .Internal(pcauchy(q, location, scale), "S_pfuns", T, 2)
qcauchy <- function(p, location = 0, scale = 1) .Internal(qcauchy(p, location, scale), "S_qfuns", T, 2)
rcauchy <- function(n, location = 0, scale = 1) .Internal(rcauchy(n, location, scale), "S_rfuns", T, 2)
dchisq <- function(x, df, log = F) { .Internal(dchisq(x, df, 1, log), "S_dfuns", T, 3) }
pchisq <- function(q, df) { .Internal(pchisq(q, df, 1), "S_pfuns", T, 3) }
qchisq <- function(p, df) { .Internal(qchisq(p, df, 1), "S_qfuns", T, 3) }
rchisq <- function(n, df) { .Internal(rchisq(n, df, 1), "S_rfuns", T, 3) }
dexp <- function(x, rate = 1, log = F) { .Internal(dexp(x, rate, 1, log), "S_dfuns", T, 4) }
pexp <- function(q, rate = 1) { .Internal(pexp(q, rate, 1), "S_pfuns", T, 4) }
qexp <- function(p, rate = 1) { .Internal(qexp(p, rate, 1), "S_qfuns", T, 4) }
rexp <- function(n, rate = 1) { .Internal(rexp(n, rate, 1), "S_rfuns", T, 4) }
df <- function(x, df1, df2, log = F) .Internal(df(x, df1, df2, log), "S_dfuns", T, 5)
pf <- function(q, df1, df2) .Internal(pf(q, df1, df2), "S_pfuns", T, 5)
qf <- function(p, df1, df2) .Internal(qf(p, df1, df2), "S_qfuns", T, 5)
rf <- function(n, df1, df2) .Internal(rf(n, df1, df2), "S_rfuns", T, 5)
dgamma <- function(x, shape, log = F) { .Internal(dgamma(x, shape, 1, log), "S_dfuns", T, 6) }
pgamma <- function(q, shape, lower.tail = T, log.p = F) { .Internal(pgamma(q, shape, 1, lower.tail, log.p), "S_pfuns", T, 6) }
qgamma <- function(p, shape) { .Internal(qgamma(p, shape, 1), "S_qfuns", T, 6) }
rgamma <- function(n, shape) { .Internal(rgamma(n, shape, 1), "S_rfuns", T, 6) }
dlnorm <- function(x, meanlog = 0, sdlog = 1, log = F) .Internal(dlnorm(x, meanlog, sdlog, log), "S_dfuns", T, 7)
plnorm <- function(q, meanlog = 0, sdlog = 1) .Internal(plnorm(q, meanlog, sdlog), "S_pfuns", T, 7)
qlnorm <- function(p, meanlog = 0, sdlog = 1) .Internal(qlnorm(p, meanlog, sdlog), "S_qfuns", T, 7)
rlnorm <- function(n, meanlog = 0, sdlog = 1) .Internal(rlnorm(n, meanlog, sdlog), "S_rfuns", T, 7)
dlogis <- function(x, location = 0, scale = 1, log = F) .Internal(dlogis(x, location, scale, log), "S_dfuns", T, 8)
plogis <- function(q, location = 0, scale = 1) .Internal(plogis(q, location, scale), "S_pfuns", T, 8)
qlogis <- function(p, location = 0, scale = 1) .Internal(qlogis(p, location, scale), "S_qfuns", T, 8)
rlogis <- function(n, location = 0, scale = 1) .Internal(rlogis(n, location, scale), "S_rfuns", T, 8)
dnorm <- function(x, mean = 0, sd = 1, log = F) .Internal(dnorm(x, mean, sd, log), "S_dfuns", T, 9)
pnorm <- function(q, mean = 0, sd = 1, lower.tail = T, log.p = F) .Internal(pnorm(q, mean, sd, lower.tail, log.p), "S_pfuns", T, 9)
qnorm <- function(p, mean = 0, sd = 1) .Internal(qnorm(p, mean, sd), "S_qfuns", T, 9)
rnorm <- function(n, mean = 0, sd = 1) .Internal(rnorm(n, mean, sd), "S_rfuns", T, 9)
dt <- function(x, df, log = F) { .Internal(dt(x, df, 1, log), "S_dfuns", T, 11) }
pt <- function(q, df) { .Internal(pt(q, df, 1), "S_pfuns", T, 11) }
qt <- function(p, df) { .Internal(qt(p, df, 1), "S_qfuns", T, 11) }
rt <- function(n, df) { .Internal(rt(n, df, 1), "S_rfuns", T, 11) }
dunif <- function(x, min = 0, max = 1, log = F) .Internal(dunif(x, min, max, log), "S_dfuns", T, 12)
punif <- function(q, min = 0, max = 1) .Internal(punif(q, min, max), "S_pfuns", T, 12)
qunif <- function(p, min = 0, max = 1) .Internal(qunif(p, min, max), "S_qfuns", T, 12)
runif <- function(n, min = 0, max = 1) .Internal(runif(n, min, max), "S_rfuns", T, 12)
dpois <- function(x, lambda, log = F) { .Internal(dpois(x, lambda, 1, log), "S_dfuns", T, 13) }
ppois <- function(q, lambda) { .Internal(ppois(q, lambda, 1), "S_pfuns", T, 13) }
qpois <- function(p, lambda) { .Internal(qpois(p, lambda, 1), "S_qfuns", T, 13) }
rpois <- function(n, lambda) { .Internal(rpois(n, lambda, 1), "S_rfuns", T, 13) }
dbinom <- function(x, size, prob, log = F) .Internal(dbinom(x, size, prob, log), "S_dfuns", T, 14)
pbinom <- function(q, size, prob) .Internal(pbinom(q, size, prob), "S_pfuns", T, 14)
qbinom <- function(p, size, prob) .Internal(qbinom(p, size, prob), "S_qfuns", T, 14)
rbinom <- function(n, size, prob) .Internal(rbinom(n, size, prob), "S_rfuns", T, 14)
dgeom <- function(x, prob, log = F) { .Internal(dgeom(x, prob, 1, log), "S_dfuns", T, 15) }
pgeom <- function(q, prob) { .Internal(pgeom(q, prob, 1), "S_pfuns", T, 15) }
qgeom <- function(p, prob) { .Internal(qgeom(p, prob, 1), "S_qfuns", T, 15) }
rgeom <- function(n, prob) { .Internal(rgeom(n, prob, 1), "S_rfuns", T, 15) }
dnbinom <- function(x, size, prob, log = F) .Internal(dnbinom(x, size, prob, log), "S_dfuns", T, 16)
pnbinom <- function(q, size, prob) .Internal(pnbinom(q, size, prob), "S_pfuns", T, 16)
qnbinom <- function(p, size, prob) .Internal(qnbinom(p, size, prob), "S_qfuns", T, 16)
rnbinom <- function(n, size, prob) .Internal(rnbinom(n, size, prob), "S_rfuns", T, 16)
dweibull <- function(x, shape, scale = 1, log = F) .Internal(dweibull(x, shape, scale, log), "S_dfuns", T, 17)
pweibull <- function(q, shape, scale = 1) .Internal(pweibull(q, shape, scale), "S_pfuns", T, 17)
qweibull <- function(p, shape, scale = 1) .Internal(qweibull(p, shape, scale), "S_qfuns", T, 17)
rweibull <- function(n, shape, scale = 1) .Internal(rweibull(n, shape, scale), "S_rfuns", T, 17)
rstab <- function(n, index, skewness = 0) .Internal(rstab(n, index, skewness), "S_rfuns", T, 10)

# Sampling through S_sample (size, probabilities, replacement flag), which
# returns 1-based indices.  A single probability value acts as the size of
# a population drawn uniformly, so without prob the population size is
# passed; given probabilities are scaled to sum to 1, as the routine
# expects.  Without replacement the routine would redraw for ever when asked
# for more indices than can be drawn, so the size is checked here first.
sample <- function(x, size, replace = F, prob)
{
	# only a single number of at least 1 names a population; a single string
	# or missing value is a vector of one element
	population <- length(x) == 1 && is.numeric(x) && !is.na(x) && x >= 1
	n <- if(population) x else length(x)
	if(missing(size))
		size <- n
	if(length(size) != 1 || !(is.numeric(size) || is.logical(size)) || is.na(size))
		stop("Sample size must be a single number")
	if(!.one.flag(replace)) stop("replace must be TRUE or FALSE")
	if(missing(prob)) {
		prob <- n
		drawable <- n
	}
	else {
		if(length(prob) != n)
			stop("Length of prob must equal the number of values to sample from")
		if(any(is.na(prob)) || any(prob < 0))
			stop("Probabilities must be non-negative numbers")
		if(any(prob == Inf))
			stop("Probabilities must be finite")
		if(n > 0 && all(prob == 0))
			stop("Probabilities must not all be zero")
		drawable <- sum(prob > 0)
		prob <- prob/sum(prob)
	}
	if(!replace && size > drawable)
		stop("Cannot take a sample larger than the population without replacement")
	i <- .Internal(sample(size, prob, replace), "S_sample", T, 0)
	if(population) i else x[i]
}

# Seeding the current generator through the routine setseed; the generator
# state lives in .Random.seed.  Only the low 32 bits of the whole seed
# count; they are taken before the conversion to an integer, so that a seed
# beyond the integer range is not clipped to its end.
set.seed <- function(seed)
{
	if(length(seed) != 1 || !(is.numeric(seed) || is.logical(seed)) || is.na(seed) || abs(seed) == Inf)
		stop("seed must be a single finite number")
	seed <- trunc(as.double(seed)) %% 4294967296
	.C("setseed", .Internal(as.vector(seed, "integer"), "As_vector", T, 0))
	for(i in NULL) NULL	# an empty loop: the value is invisible
}

# Exact distributions of test statistics.  The compiled routines give
# frequencies or tail probabilities; these functions turn them into
# probabilities for vectors of values.

# Rank sum of the second of two samples (sizes m and n, no ties): its
# probability function and distribution function.  The frequencies come
# from fwilcox and mw; the number of possible rank sets is their total.
# (a bad size is reported against the call of dwilcox or pwilcox)
.wilcox.sizes <- function(m, n)
{
	if(length(m) != 1 || length(n) != 1 || !(is.numeric(m) || is.logical(m)) ||
	   !(is.numeric(n) || is.logical(n)) || is.na(m) || is.na(n) || m != trunc(m) ||
	   n != trunc(n) || m < 0 || n < 0 || m > 49 || n > 49) {
		frame.attr("name.caller") <- T
		stop("sample sizes must be whole numbers from 0 to 49")
	}
	c(m, n)
}
# The values at which an exact law is evaluated: numbers or logical values
# (a factor's codes are no values of a statistic).
.exact.values <- function(x, what)
{
	if(!(is.numeric(x) || is.logical(x)) || is.factor(x)) {
		frame.attr("name.caller") <- T
		stop(paste(what, "must be numeric"))
	}
	invisible(T)
}
.wilcox.freq <- function(m, n)
{
	low <- (n * (n + 1)) %/% 2
	.C("mw", as.integer(m), as.integer(n), double(m * n + 1), as.integer(low),
		as.integer(low + m * n))[[3]]
}
dwilcox <- function(x, m, n)
{
	.exact.values(x, "x")
	s <- .wilcox.sizes(m, n)
	f <- .wilcox.freq(s[1], s[2])
	k <- x - (s[2] * (s[2] + 1)) %/% 2
	ok <- !is.na(k) & k == trunc(k) & k >= 0 & k <= s[1] * s[2]
	r <- double(length(x))
	r[ok] <- f[k[ok] + 1] / sum(f)
	r[is.na(x)] <- x[is.na(x)]	# NA stays NA, NaN stays NaN
	r
}
pwilcox <- function(q, m, n)
{
	.exact.values(q, "q")
	s <- .wilcox.sizes(m, n)
	f <- cumsum(.wilcox.freq(s[1], s[2]))
	k <- floor(q) - (s[2] * (s[2] + 1)) %/% 2
	r <- double(length(q))
	inside <- !is.na(k) & k >= 0
	kk <- k[inside]
	kk[kk > s[1] * s[2]] <- s[1] * s[2]
	r[inside] <- f[kk + 1] / f[length(f)]
	r[is.na(q)] <- q[is.na(q)]
	r
}

# Signed-rank statistic of n untied observations (sum of the ranks of the
# positive differences).
# the frequencies take about n^3/2 steps and n^2/2 numbers of storage
# (a bad n is reported against the call of psignrank or dsignrank)
.signrank.size <- function(n)
{
	if(length(n) != 1 || !(is.numeric(n) || is.logical(n)) || is.na(n) || n != trunc(n) ||
	   n < 0 || n > 5000) {
		frame.attr("name.caller") <- T
		stop("n must be a whole number from 0 to 5000")
	}
	invisible(T)
}
psignrank <- function(q, n)
{
	.exact.values(q, "q")
	.signrank.size(n)
	top <- (n * (n + 1)) %/% 2
	w <- .C("psignrank", as.integer(n), double(top + 1))[[2]]
	k <- floor(q)
	r <- double(length(q))
	inside <- !is.na(k) & k >= 0
	kk <- k[inside]
	kk[kk > top] <- top
	r[inside] <- w[kk + 1]
	r[is.na(q)] <- q[is.na(q)]
	r
}
dsignrank <- function(x, n)
{
	.exact.values(x, "x")
	.signrank.size(n)
	p <- psignrank(x, n) - psignrank(x - 1, n)
	p[!is.na(x) & x != trunc(x)] <- 0
	p
}

# Kolmogorov-Smirnov statistics: the exact two-sided one-sample law
# P(D_n < d) (n at most 140), the one-sided upper tail P(D+_n >= d), the
# exact two-sample law P(D_mn <= d) and the limiting upper tail of
# sqrt(n) D_n.
pks <- function(d, n)
{
	.exact.values(d, "d")
	if(length(n) != 1 || !(is.numeric(n) || is.logical(n)) || is.na(n) || n < 1 || n > 140 ||
	   n != trunc(n))
		stop("n must be a whole number from 1 to 140")
	r <- double(length(d))
	for(i in seq(along = d))
		r[i] <- if(is.na(d[i])) NA else if(is.infinite(d[i])) as.numeric(d[i] > 0) else .Fortran("spomeranz", as.integer(n), as.double(d[i]), double(1))[[3]]
	# for one observation the routine gives 2d - 1 for every d: a probability
	# only between 1/2 and 1
	if(n == 1) {
		r[!is.na(r) & r < 0] <- 0
		r[!is.na(r) & r > 1] <- 1
	}
	r
}
pks.upper <- function(d, n)
{
	.exact.values(d, "d")
	if(length(n) != 1 || !(is.numeric(n) || is.logical(n)) || is.na(n) || n < 1 || n > 1e7 || n != trunc(n))
		stop("n must be a whole number from 1 to 1e7")
	r <- double(length(d))
	for(i in seq(along = d))
		r[i] <- if(is.na(d[i])) NA else if(is.infinite(d[i])) as.numeric(d[i] < 0) else .C("S_birnTing", as.integer(n), as.double(d[i]), double(1))[[3]]
	r
}
pks2 <- function(d, m, n)
{
	.exact.values(d, "d")
	if(length(m) != 1 || length(n) != 1 || !(is.numeric(m) || is.logical(m)) ||
	   !(is.numeric(n) || is.logical(n)) || is.na(m) || is.na(n) || m < 1 || n < 1 ||
	   m != trunc(m) || n != trunc(n))
		stop("sample sizes must be positive whole numbers")
	# the exact computation takes about m * n steps
	if(m * n > 1e10) stop("sample sizes too large for the exact distribution (m * n above 1e10)")
	r <- double(length(d))
	for(i in seq(along = d))
		r[i] <- if(is.na(d[i])) NA else if(is.infinite(d[i])) as.numeric(d[i] > 0) else
			.Fortran("ks2exact", as.integer(m), as.integer(n), as.double(d[i]), double(n + 1), double(1))[[5]]
	r
}
# The routine sums the series of the distribution function, whose
# complement loses every digit in the far tail (4e-6 for 5e-11 at 3.5) and
# its seven-digit constants the eighth digit elsewhere; from 0.2 up the
# upper tail is summed directly, 2 sum (-1)^(k-1) exp(-2 k^2 x^2), whose
# terms fall below 1e-120 by k = 60.  Below 0.2 the distribution function
# is under 1e-12.
psmirnov <- function(x)
{
	.exact.values(x, "x")
	r <- double(length(x))
	k <- 1:60
	sign <- rep(c(1, -1), 30)
	for(i in seq(along = x))
		r[i] <- if(is.na(x[i])) NA else if(x[i] <= 0) 1 else if(x[i] == Inf) 0 else
			if(x[i] >= 0.2) min(1, 2 * sum(sign * exp(-2 * k^2 * x[i]^2))) else
			.C("S_smirnov", as.double(x[i]), double(1))[[2]]
	r
}

# Shapiro-Wilk test of normality.
shapiro.test <- function(x)
{
	if(mode(x) != "numeric" && mode(x) != "logical") stop("x must be numeric")
	x <- sort(x[!is.na(x)])
	if(any(abs(x) == Inf)) stop("infinite values are not allowed in x")
	n <- length(x)
	if(n < 3) stop("sample size must be at least 3")
	if(n > 5000) stop("sample size must be at most 5000")
	z <- .Fortran("tovanshapiro", as.double(x), as.integer(n), double(n %/% 2), as.integer(n %/% 2),
		double(1), double(1), as.integer(0))
	if(z[[7]] == 6) stop("all values are identical")
	list(statistic = c(W = z[[5]]), p.value = z[[6]])
}

# Quantiles of the studentised range of nmeans means with df degrees of
# freedom (df may be Inf).  The probability is integrated adaptively in the
# nearer tail and the search runs on log q, so that quantiles keep their
# relative accuracy from p = 1e-8 to 1 - 1e-8 and far above the range a
# fixed bracket would hold.
qtukey <- function(p, nmeans, df)
{
	.exact.values(p, "p")
	.exact.values(nmeans, "nmeans")
	.exact.values(df, "df")
	if(any(abs(nmeans) == Inf, na.rm = T)) stop("nmeans must be finite")
	n <- max(length(p), length(nmeans), length(df))
	p <- rep(p, length.out = n)
	nmeans <- rep(nmeans, length.out = n)
	df <- rep(df, length.out = n)
	r <- double(n)
	for(i in seq(along = p)) {
		if(is.na(p[i]) || is.na(nmeans[i]) || is.na(df[i])) {
			r[i] <- NA
			next
		}
		if(nmeans[i] < 2 || df[i] < 1 || p[i] < 0 || p[i] > 1) {
			r[i] <- NaN
			next
		}
		if(p[i] == 0) { r[i] <- 0; next }
		if(p[i] == 1) { r[i] <- Inf; next }
		inf <- df[i] == Inf
		r[i] <- .C("S_qtukey", as.double(p[i]), as.double(nmeans[i]), as.double(if(inf) 1 else df[i]),
			as.integer(inf), double(1))[[5]]
	}
	r
}

# Fisher's exact test of independence in an r x c table of counts
# (2 to 10 rows and columns, at most 200 counts in all).
fisher.test <- function(x)
{
	d <- dim(x)
	if(length(d) != 2 || !(is.numeric(x) || is.logical(x))) stop("x must be a matrix of counts")
	if(d[1] < 2 || d[2] < 2 || d[1] > 10 || d[2] > 10)
		stop("the table must have 2 to 10 rows and 2 to 10 columns")
	if(any(is.na(x)) || any(x < 0) || any(x != trunc(x)))
		stop("the counts must be non-negative whole numbers")
	if(sum(x) > 200) stop("the table holds more than 200 counts")
	if(sum(x) == 0) stop("the table holds no counts")
	ldkey <- 200
	ldstp <- 6000
	z <- .Fortran("dfishexact", as.integer(x), as.integer(d[1]), as.integer(d[2]), double(1), as.integer(0),
		as.integer(ldkey), as.integer(ldstp), as.integer(0), integer(2 * ldkey), integer(2 * ldkey),
		integer(2 * ldstp), integer(2 * ldstp), double(2 * ldstp), as.integer(0))
	if(z[[14]] != 0) stop(paste("the network algorithm ran out of work space (code", z[[14]], ")"))
	list(p.value = z[[4]])
}
