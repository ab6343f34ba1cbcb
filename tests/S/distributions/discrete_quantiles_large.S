# Quantiles of counts with large means start their search from the normal
# approximation; the answers are SciPy's (poisson, binom, nbinom .ppf).
p <- c(1e-10, 0.05, 0.5, 0.95, 1 - 1e-10)
qpois(p, 1e6)
qbinom(p, 1e8, 0.3)
qnbinom(p[-3], 1e6, 0.5)
qpois(p, 150.5)
qbinom(p, 2000, 0.01)
# each answer is the smallest count whose probability reaches p
set.seed(3)
u <- c(runif(500), 10^-(1:12), 1 - 10^-(1:12))
q <- qpois(u, 3e7)
all(ppois(q, 3e7) >= u & (ppois(q - 1, 3e7) < u | ppois(q - 1, 3e7) == ppois(q, 3e7)))
q <- qbinom(u, 1e6, 0.999)
all(pbinom(q, 1e6, 0.999) >= u & (pbinom(q - 1, 1e6, 0.999) < u | pbinom(q - 1, 1e6, 0.999) == pbinom(q, 1e6, 0.999)))
q <- qnbinom(u, 5, 1e-4)
all(pnbinom(q, 5, 1e-4) >= u & (pnbinom(q - 1, 5, 1e-4) < u | pnbinom(q - 1, 5, 1e-4) == pnbinom(q, 5, 1e-4)))
