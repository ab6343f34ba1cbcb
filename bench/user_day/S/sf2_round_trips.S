set.seed(9)
p0 <- c(10^-(300:1), runif(200), 1 - 10^-(1:15))
p0 <- p0[p0 > 0 & p0 < 1]
rt <- function(name, p, lower, upper, q) {
	e <- abs(lower / p - 1)
	hi <- p >= 0.5
	e[hi] <- abs(upper[hi] / (1 - p[hi]) - 1)
	i <- order(-e)[1]
	cat(name, sprintf("%.2e at p = %.6g (q = %.6g)", e[i], p[i], q[i]), "\n")
}
p <- p0
for(s in c(1e-3, 0.5, 2, 50, 1e5)) { q <- qgamma(p, s); rt(paste("gamma", s), p, pgamma(q, s), pgamma(q, s, lower.tail = F), q) }
for(ab in list(c(0.5, 0.5), c(2, 3), c(1e-3, 5), c(50, 0.2), c(1e4, 1e4))) { q <- qbeta(p, ab[1], ab[2]); rt(paste("beta", ab[1], ab[2]), p, pbeta(q, ab[1], ab[2]), pbeta(q, ab[1], ab[2], lower.tail = F), q) }
q <- qnorm(p); rt("normal", p, pnorm(q), pnorm(q, lower.tail = F), q)
p <- p0[p0 < 1 - 1e-6]
for(d in c(0.3, 1, 3, 30, 1e5)) { q <- qt(p, d); rt(paste("t", d), p, pt(q, d), pt(-q, d), q) }
for(d in c(0.3, 1, 3, 30, 1e5)) { q <- qchisq(p, d); rt(paste("chisq", d), p, pchisq(q, d), 1 - pchisq(q, d), q) }
for(d in list(c(1, 1), c(3, 7), c(0.5, 30), c(100, 2))) { q <- qf(p, d[1], d[2]); rt(paste("F", d[1], d[2]), p, pf(q, d[1], d[2]), pf(1/q, d[2], d[1]), q) }
q <- qlnorm(p, 1, 2); rt("lnorm", p, plnorm(q, 1, 2), 1 - plnorm(q, 1, 2), q)
q <- qweibull(p, 0.7, 2); rt("weibull", p, pweibull(q, 0.7, 2), 1 - pweibull(q, 0.7, 2), q)
q <- qexp(p, 3); rt("exp", p, pexp(q, 3), 1 - pexp(q, 3), q)
q <- qlogis(p); rt("logis", p, plogis(q), plogis(-q), q)
q <- qcauchy(p); rt("cauchy", p, pcauchy(q), pcauchy(-q), q)
