# The gamma and Poisson distribution functions at large shapes near the
# mean keep their last digits and need no long series (reference values
# from mpmath's regularised incomplete gamma at 40 digits).
rel <- function(x, y) max(abs(x / y - 1))
rel(ppois(c(1e9 - 3e4, 1e9), 1e9), c(0.17139501175718394189, 0.50000841044173899253)) < 3e-15
rel(pgamma(1e10 + 1e5, 1e10, lower.tail = F), 0.15865525392742423468) < 3e-15
rel(pgamma(1e10 + 1e5, 1e10, log.p = T), -0.17275377901865659076) < 3e-15
rel(pgamma(2400, 2500), 0.021659687865363329415) < 3e-15
# ten thousand Poisson probabilities at a mean of 1e9 in well under a second
q <- 1e9 + seq(-3e4, 3e4, length = 10000)
p <- ppois(q, 1e9)
all(p[-1] > p[-10000]) && p[1] > 0.17 && p[10000] < 0.83
