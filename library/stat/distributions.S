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
	population <- length(x) == 1 && x >= 1
	n <- if(population) x else length(x)
	if(missing(size))
		size <- n
	if(missing(prob)) {
		prob <- n
		drawable <- n
	}
	else {
		if(length(prob) != n)
			stop("Length of prob must equal the number of values to sample from")
		if(any(is.na(prob)) || any(prob < 0))
			stop("Probabilities must be non-negative numbers")
		drawable <- sum(prob > 0)
		prob <- prob/sum(prob)
	}
	if(!replace && size > drawable)
		stop("Cannot take a sample larger than the population without replacement")
	i <- .Internal(sample(size, prob, replace), "S_sample", T, 0)
	if(population) i else x[i]
}

# Seeding the current generator through the routine setseed; the generator
# state lives in .Random.seed.
set.seed <- function(seed)
{
	.C("setseed", .Internal(as.vector(seed, "integer"), "As_vector", T, 0))
	for(i in NULL) NULL	# an empty loop: the value is invisible
}
