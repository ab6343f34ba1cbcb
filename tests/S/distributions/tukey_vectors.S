# qtukey of a long vector: the range probabilities are kept at fixed nodes
# of log q and shared by the searches, so 500 quantiles take a fraction of a
# second (each was searched and integrated afresh, 0.07 s apiece, minutes for
# 10^4).  The nodes do not depend on the other elements: a quantile is the
# same alone as in a vector.  Two means are sqrt(2) |t|, so
# qtukey(p, 2, df) = sqrt(2) qt((1 + p) / 2, df), here from mpmath's beta
# integral in 50 digits (small_shape_extremes_oracle.py).
sh <- function(cmd) system(cmd, intern = T)
now <- function() as.numeric(sh("date +%s.%N"))
t0 <- now()
p <- ((1:500) * 0.6180339887498949) %% 1
q <- qtukey(p, 5, 10)
now() - t0 < 15
all(q[c(7, 100, 499)] == c(qtukey(p[7], 5, 10), qtukey(p[100], 5, 10), qtukey(p[499], 5, 10)))
s <- q[order(p)]
all(s[-1] > s[-500])
q2 <- qtukey(c(0.05, 0.5, 0.95, 0.999, 0.5, 0.95), 2, c(10, 10, 10, 10, 1, 1000))
max(abs(q2 / c(0.090931310312692364, 0.98968370822031274, 3.1510641833294072, 6.486847504143126,
	1.414213562373095, 2.7751665420794595) - 1)) < 1e-11
