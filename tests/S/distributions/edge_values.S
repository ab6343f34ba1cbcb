# Distribution and Bessel functions at their edges: points at 5e-324 and
# 1e300, probabilities below 1e-305 or within an ulp of 1, shapes of
# 1e-10 and degrees of freedom of 1e300.  Reference values from mpmath at
# 60 digits (edge_values_oracle.py, which writes this file).  A log value
# is checked by its error relative to max(|value|, 1).
check <- function(got, ref, tol, logscale) {
	scale <- abs(ref)
	scale[logscale & scale < 1] <- 1
	err <- abs(got - ref) / scale
	ok <- !is.na(err) & abs(got) < Inf & err <= tol
	if (!all(ok)) print(which(!ok))
	all(ok)
}

# Bessel K and Y at tiny arguments: K_1(x) ~ 1/x and Y_1(x) ~ -2/(pi x) are finite though K_2 or the recurrence's next order is not
got <- c(besselK(1e-200, 1),
	besselK(1e-300, 1),
	besselK(1e-300, 1, T),
	besselK(1e-150, 2),
	besselY(1e-300, 1),
	besselY(1e-200, 1.5),
	besselY(1e-120, 2.5))
ref <- c(1.0000000000000000179e200, 9.9999999999999997494e299, 9.9999999999999997494e299, 1.9999999999999999748e300, -6.3661977236758132712e299, -7.978845608028653773e299, -2.3936536824085961957e300)
check(got, ref, c(1e-13, 1e-13, 1e-13, 1e-13, 1e-13, 1e-13, 1e-13), c(F, F, F, F, F, F, F))

# the normal quantile below about 1e-305
got <- c(qnorm(5e-324),
	qnorm(1e-310),
	qnorm(1e-307),
	qnorm(5e-324, 1, 2))
ref <- c(-38.467405617144346251, -37.663060331949523732, -37.4793325643215766, -75.934811234288692502)
check(got, ref, c(1e-15, 1e-15, 1e-15, 1e-15), c(F, F, F, F))

# the beta upper tail at a tiny first shape is not one minus a number near one; a point of 5e-324 keeps its digits
got <- c(pbeta(0.1, 1e-10, 5, lower.tail = F),
	pbeta(0.1, 1e-3, 5, lower.tail = F),
	pbeta(0.1, 1e-10, 5, log.p = T),
	pbeta(5e-324, 60, 0.5, log.p = T),
	pbeta(5e-324, 0.1, 40),
	pbeta(5e-324, 30, 30, log.p = T))
ref <- c(5.9056009301613783797e-11, 0.00059078068970573689583, -5.9056009303357589914e-11, -44669.025935816134177, 7.091752748591875191e-33, -22294.583604095986552)
check(got, ref, c(1e-14, 1e-14, 1e-15, 1e-15, 1e-14, 1e-15), c(F, F, T, T, F, T))

# t at huge points and huge degrees of freedom
got <- c(dt(-1e300, 0.1, log = T),
	dt(1e200, 3, log = T),
	dt(0.5, 1e300),
	dt(0, 1e20),
	pt(1e-10, 1e300),
	pt(0.5, 1e300),
	dcauchy(1e300, log = T))
ref <- c(-763.02942323055008677, -1840.8717386675238374, 0.35206532676429947777, 0.39894228040143267794, 0.50000000003989422804, 0.69146246127401310364, -1382.6957856822768107)
check(got, ref, c(1e-15, 1e-15, 1e-15, 1e-15, 1e-15, 1e-15, 1e-15), c(T, T, F, F, F, F, T))

# chi-square and F at points below the normal doubles (x / 2 and m x rounded or 0)
got <- c(pchisq(5e-324, 0.001),
	pchisq(5e-324, 1),
	pchisq(1.5e-323, 0.1),
	dchisq(5e-324, 2),
	dchisq(5e-324, 1, log = T),
	dchisq(1.5e-323, 7.5, log = T),
	pf(5e-324, 0.5, 3),
	pf(5e-324, 0.01, 0.01),
	df(2.5e-310, 3, 1e6))
ref <- c(0.6891624858271540509, 1.7735048886036272689e-162, 7.1640059356552423744e-17, 0.5, 371.30109742748595842, -2048.2751314956543817, 1.0899018408304640454e-81, 0.012090845112971763709, 3.2776477500095002461e-155)
check(got, ref, c(1e-14, 1e-13, 1e-14, 1e-15, 1e-15, 1e-15, 1e-13, 1e-14, 1e-12), c(F, F, F, F, T, T, F, F, F))

# log-normal densities where x sdlog sqrt(2 pi) is below the normal doubles
got <- c(dlnorm(5e-324, 1, 0.5, log = T),
	dlnorm(5e-324, log = T),
	dlnorm(5e-324, -700, 3))
ref <- c(-1.1106175873717394016e6, -2.7635198920776747667e5, 6.028078268469877869e274)
check(got, ref, c(1e-15, 1e-15, 1e-12), c(T, T, F))

# the logistic quantile near 1 and at 5e-324
got <- c(qlogis(1 - 2^-53),
	qlogis(0.9999999999),
	qlogis(5e-324),
	qlogis(0.5 + 2^-40, 1, 3))
ref <- c(36.736800569677101288, 23.025850847100089256, -744.44007192138126231, 1.0000000000109139364)
check(got, ref, c(1e-15, 1e-15, 1e-15, 1e-13), c(F, F, F, F))

# gamma: tails below the smallest double as logs, their quantiles, the density at shapes from 31 to 1000
got <- c(pgamma(88000, 1e5, log.p = T),
	pgamma(6000, 1e4, log.p = T),
	pgamma(112000, 1e5, lower.tail = F, log.p = T),
	qgamma(5e-324, 1e5),
	qchisq(5e-324, 1e4),
	dgamma(1000, 1000),
	dgamma(400, 300))
ref <- c(-787.89289968094084993, -1112.8644385362333355, -671.68738419807854373, 88323.393770267852009, 5497.8620163494152122, 0.012614611348721499718, 1.9474344873273964314e-8)
check(got, ref, c(1e-15, 1e-15, 1e-15, 1e-15, 1e-14, 1e-15, 1e-15), c(T, T, T, F, F, F, F))

# t quantiles below one degree of freedom (the root of the t integral); at 1e-10 degrees the quantile of 0.3 lies beyond the largest double
got <- c(qt(0.3, 0.5),
	qt(0.45, 0.5),
	qt(0.2, 0.9),
	qt(0.6, 0.9))
ref <- c(-1.0095258786071661156, -0.18864420884630665547, -1.4638968267538123238, 0.33297757272263949337)
check(got, ref, c(1e-14, 1e-14, 1e-14, 1e-14), c(F, F, F, F))

# beta, binomial, negative binomial and F densities at large shapes and sizes (at 1e300 against the leading asymptotic terms, whose next terms are 1e-300 of them)
got <- c(dbeta(0.9, 60, 0.5),
	dbeta(0.5, 60, 0.5),
	dbeta(0.3, 400, 700),
	dbeta(0.5, 1e300, 1e300),
	dbinom(5e299, 1e300, 0.5),
	dnbinom(1e300, 1e300, 0.5),
	df(40, 100, 0.5),
	df(1.5, 100, 0.5),
	df(0.7, 30, 45))
ref <- c(0.027536198016545741622, 1.069895036684657747e-17, 0.0010912473354661351527, 1.1283791670955126035e150, 7.9788456080286533493e-151, 2.8209479177387813607e-151, 0.0019230277316495640065, 0.099208949339952302841, 0.97330279096291881257)
check(got, ref, c(1e-14, 1e-14, 1e-14, 1e-12, 1e-12, 1e-12, 1e-14, 1e-14, 1e-14), c(F, F, F, F, F, F, F, F, F))

# uniform intervals wider than the largest double
got <- c(punif(5e307, -1e308, 1e308),
	qunif(0.75, -1e308, 1e308),
	dunif(0, -1e308, 1e308),
	dunif(0, -1e308, 1e308, log = T))
ref <- c(0.75, 5.0000000000000000549e307, 4.9999999999999999451e-309, -709.889355822726016)
check(got, ref, c(1e-15, 1e-15, 1e-14, 1e-15), c(F, F, F, T))

# the geometric density at a tiny probability: (1 - p)^x with 1 - p rounded
got <- c(dgeom(1e9, 1e-10),
	dgeom(1e12, 1e-13))
ref <- c(9.0483741803143541574e-11, 9.0483741803595507371e-14)
check(got, ref, c(1e-14, 1e-14), c(F, F))

# the smallest q with 1 - (1 - p)^(q + 1) >= 5e-324 is 0, not -1
qgeom(5e-324, 0.999999)
# geometric deviates at p = 1e-300 (mean 1e300) were all -Inf
set.seed(3)
g <- rgeom(200, 1e-300)
all(!is.na(g) & abs(g) < Inf & g >= 0) && mean(g) > 1e298 && mean(g) < 1e302
# at 1e-10 degrees of freedom every quantile but the median is infinite
qt(c(0.3, 0.49, 0.51, 0.7), 1e-10)
qt(0.3, 1e-100)
# a uniform interval wider than the largest double draws inside it
set.seed(4)
u <- c(runif(50, -1e308, 1e308), runif(3, c(-1e308, 0), 1e308))
all(abs(u) < 1e308) && any(u < 0) && any(u > 0)
# a Poisson or binomial variance beyond 1e36 rounds every deviate to its
# mean (these were NaN); the smaller means keep their streams
rpois(3, 1e300) == 1e300
rbinom(2, 1e300, 0.5) == 5e299
# a huge size with a small probability (its set-up overflowed to NaN):
# mean and variance n p = 20, ten standard errors allowed
set.seed(8); x <- rbinom(2000, 1e300, 2e-299)
all(!is.na(x)) && abs(mean(x) - 20) < 1 && abs(var(x) - 20) < 7
set.seed(6); a <- rpois(4, 20); set.seed(6); b <- c(rpois(2, 20), rpois(2, 20)); identical(a, b)
# the exact rank distributions: an empty argument gives an empty double
# vector, NaN stays NaN and NA stays NA
dwilcox(numeric(0), 3, 4)
dwilcox(c(0, NA, NaN), 0, 1)
psignrank(c(NaN, NA, 3), 2)
# Bessel K and Y beyond the range of doubles overflow to Inf and -Inf
besselK(c(1e-200, 1e-300), 2.5)
besselY(c(1e-200, 1e-300), 2.5)
