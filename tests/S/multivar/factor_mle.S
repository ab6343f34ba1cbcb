# Maximum-likelihood factor analysis of a 5-variable correlation matrix with one factor.
# A is the packed inverse of R; psi^2 must equal the uniquenesses found independently
# (0.342997885, 0.455631643, 0.620961262, 0.762266943, 0.848313950), and the discrepancy
# the sum of g - log(g) - 1 over the 4 smallest eigenvalues g of the scaled R (0.0021006965).
Ri <- c(1.8467198578164559, -0.748838438585672, -0.45516353788816066, -0.30930283332886466,
  -0.15371297463142206, 1.6933324651148538, -0.2924874842475802, -0.17014528614821253,
  -0.17619727966721693, 1.4222184769660362, -0.12081004784139177, -0.10709730303250838,
  1.2340704252866082, -0.07277713725385053, 1.1403028294984887)
u <- c(0.342997885244, 0.455631643262, 0.62096126208, 0.762266943139, 0.848313949704)
st <- cbind(rep(0.7, 5), rep(0.9, 5))
fit <- function(limit) .C("S_factor_mle", as.double(Ri), as.integer(5), as.integer(1),
  psi = double(5), evals = double(5), evecs = double(25), integer(5),
  as.double(cbind(st, 0)), disc = double(1), as.double(rep(c(0.005, 1), 5)),
  as.integer(2), ictl = as.integer(c(limit, 10, 4)), as.double(c(0, 0.001, 1e-14, 1e-16)))
r <- fit(100)
all(abs(r$psi^2 - u) < 2e-6)
abs(r$disc - 0.0021006965) < 1e-8
r$ictl[1] > 0
r$evals[1] < r$evals[2]
# limit 0: the better start (the second column, discrepancy 0.27589573185160 by NumPy
# eigvalsh; the first gives 0.27738021905015) is kept and the count stays 0
r0 <- fit(0)
all(r0$psi == st[, 2])
abs(r0$disc - 0.27589573185160) < 1e-10
r0$ictl[1]
# limit 1 without convergence: the count comes back negated
fit(1)$ictl[1]
.C("S_factor_mle", as.double(Ri), as.integer(5), as.integer(5), double(5), double(5),
  double(25), integer(5), as.double(rep(0.5, 15)), double(1), as.double(rep(c(0.005, 1), 5)),
  as.integer(1), as.integer(c(10, 10, 4)), as.double(c(0, 0.001, 1e-14, 1e-16)))$ictl
