# Sampling and seeding at their edges, and the far tails of the
# Kolmogorov-Smirnov laws; the values come from sampling_edges_oracle.py.
# A population beyond 2^31: every index can be drawn (odd and even alike).
set.seed(1)
x <- sample(2^32, 2000, replace = T)
c(sum(x %% 2 == 0) > 900, sum(x %% 2 == 0) < 1100, min(x) >= 1, max(x) <= 2^32)
x <- sample(2^40, 2000, replace = T)
sum(x %% 512 == 1) < 20
y <- sample(2^33, 1000)
c(length(unique(y)) == 1000, sum(y %% 4 == 1) < 400)
# A whole permutation of a million, quickly.
x <- sample(1e6)
all(sort(x) == 1:1e6)
# The draws' frequencies against their probabilities: chi-square below its
# 0.999 quantile (3 df: 16.266).
set.seed(3)
p <- c(0.1, 0.2, 0.3, 0.4)
f <- tabulate(sample(4, 1e5, replace = T, prob = p), 4)
sum((f - 1e5 * p)^2/(1e5 * p)) < 16.266
# Uniform without probabilities, 8 values (7 df: 24.322).
f <- tabulate(sample(8, 80000, replace = T), 8)
sum((f - 1e4)^2/1e4) < 24.322
# A single string or missing value is a vector of one element.
sample("abc")
sample(NA)
sample(c(NA, 3))
# Bad sizes and probabilities, in words.
sample(5, NA)
sample(5, "a")
sample(3, 2, prob = c(0, 0, 0))
sample(3, 2, replace = T, prob = c(0, 0, 0))
sample(3, 2, replace = T, prob = c(Inf, 1, 1))
sample(3, 2, prob = c(NA, 1, 1))
sample(3, 2, prob = c(1, 1))
sample(5, 6)
sample(5, 0)
# Seeds: the same stream after the same seed; only the low 32 bits of the
# whole seed count, also beyond the integer range (1e20 mod 2^32 is
# 1661992960, a multiple of 1024, which seeds as 0 does).
set.seed(17); a <- runif(5); set.seed(17); all(a == runif(5))
set.seed(1e20); a <- runif(1); set.seed(0); b <- runif(1); set.seed(-1); c(a == b, a == runif(1))
set.seed(-1.7); a <- runif(1); set.seed(-1); a == runif(1)
set.seed(NA)
set.seed(Inf)
set.seed(integer(0))
set.seed(c(1, 2))
set.seed("a")
# One observation: P(D < d) = 2d - 1 only between 1/2 and 1.
pks(c(0.2, 0.5, 0.7, 1, 1.5), 1)
# The limiting upper tail, relative error against the series in 30 digits.
x <- c(0.2, 0.5, 1, 2, 3, 3.5, 5, 6)
v <- c(0.99999999999949496, 0.96394524366487509, 0.26999967167735452, 0.00067092525577969535,
	3.0459959489425257e-8, 4.5794696912911058e-11, 3.8574996959278356e-22, 1.0760372320042277e-31)
max(abs(psmirnov(x)/v - 1)) < 1e-13
# Stable deviates: empirical distribution at -1, 0, 1 within 0.006 (about
# 4 standard errors of 1e5 draws) of levy_stable's S0 form.
ecdf3 <- function(x) c(mean(x <= -1), mean(x <= 0), mean(x <= 1))
set.seed(21); max(abs(ecdf3(rstab(1e5, 1.5, 0.5)) - c(0.20157614575862381, 0.46218656010166803, 0.7120635555156598))) < 0.006
set.seed(22); max(abs(ecdf3(rstab(1e5, 0.5, 1)) - c(0, 0.31731050786291415, 0.4795001221869535))) < 0.006
set.seed(23); max(abs(ecdf3(rstab(1e5, 1, 1)) - c(0.09616096104063175, 0.3652387015123748, 0.5778667596419523))) < 0.006
set.seed(24); max(abs(ecdf3(rstab(1e5, 2, 1)) - c(0.23975006109347674, 0.5, 0.7602499389065233))) < 0.006
# An index near 0: deviates beyond the single range are infinite, never
# NaN; with skewness 1 none lies below -tan(pi alpha/2), with -1 none above.
set.seed(25); x <- rstab(10000, 0.01, 0); c(sum(is.na(x)), sum(x == Inf) > 1500, sum(x == -Inf) > 1500)
set.seed(25); x <- rstab(10000, 0.001, 1); c(sum(is.na(x)), min(x) >= -tan(pi * 0.001/2) * 1.0001)
set.seed(25); x <- rstab(10000, 0.01, -1); c(sum(is.na(x)), max(x) <= tan(pi * 0.01/2) * 1.0001)
# Shapiro-Wilk at the largest size and elsewhere, against the statistic
# formed in double precision from the normal scores and its normal
# approximation for the significance level.
w <- shapiro.test((1:5000)^1.5)
c(abs(w$statistic/0.9297628701589811 - 1) < 1e-12, abs(w$p.value/1.8846565931222098e-43 - 1) < 1e-9)
w <- shapiro.test(sqrt(1:1000))
c(abs(w$statistic/0.946841036067545 - 1) < 1e-12, abs(w$p.value/1.6883898296201229e-18 - 1) < 1e-9)
# Fisher's test of r x c tables against the sum over every table with the
# same margins.
p <- c(fisher.test(matrix(c(2, 3, 4, 4, 1, 3, 3, 2, 0), 3))$p.value,
	fisher.test(matrix(c(1, 4, 2, 3, 3, 2, 4, 1), 2))$p.value,
	fisher.test(matrix(c(0, 2, 1, 0, 2, 0, 3, 0, 4), 3))$p.value,
	fisher.test(matrix(c(3, 1, 2, 1, 3, 2), 3))$p.value,
	fisher.test(matrix(c(100, 0, 0, 100), 2))$p.value)
max(abs(p/c(0.35406108105235656, 0.45874558877654975, 0.02727272727272732, 0.7662337662337668, 2.208760693199503e-59) - 1)) < 1e-12
