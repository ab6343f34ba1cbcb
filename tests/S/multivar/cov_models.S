# Equal-correlation (ecm) and proportional (pcm) covariance models.
S1 <- matrix(c(4, 1, 0.5, 1, 3, 0.2, 0.5, 0.2, 2), 3)
S2 <- 2 * matrix(c(1, 0.3, 0.1, 0.3, 5, 0.5, 0.1, 0.5, 3), 3)
I3 <- c(1, 0, 0, 0, 1, 0, 0, 0, 1)
ldet <- function(M) 2 * sum(log(chol(M)[c(1, 5, 9)]))
# One group: Sigma = S1 after the first iteration, which also stops the fit;
# the log-likelihood is -10/2 (log|S1| + 3) with |S1| = 21.29 by hand.
for(f in list(cov.ecm, cov.pcm)) {
  r <- f(list(S1), 10)
  print(c(max(abs(r$Sigma - S1)) < 1e-14, r$iterations, r$status, r$rank))
  print(abs(r$loglik + 5 * (log(21.29) + 3)) < 1e-12)
}
# Two groups (sizes 10 and 20).  References: the maximum of the same
# likelihood found by SciPy's BFGS over a Cholesky factor of Sigma and the
# log scales.
e <- cov.ecm(list(S1, S2), c(10, 20))
e$status
abs(e$loglik - -107.94971324788023) < 1e-7
max(abs(e$scales[2, ] - c(0.72069729, 1.84798443, 1.73655286))) < 1e-5
all(e$scales[1, ] == 1)
max(abs(e$Sigma - c(3.90037535, 0.63367045, 0.27320292, 0.63367045, 2.95214518, 0.2744077,
  0.27320292, 0.2744077, 1.99309549))) < 1e-5
max(abs(e$Sigma %*% e$inverse - I3)) < 1e-12
abs(e$logdet - ldet(e$Sigma)) < 1e-12
e$rank
p <- cov.pcm(list(S1, S2), c(10, 20))
p$status
abs(p$loglik - -111.85446498202523) < 1e-7
abs(p$scales - c(1, 1.2565095)) < 1e-6
max(abs(p$Sigma - c(2.17784788, 0.58668755, 0.25111803, 0.58668755, 5.22257302, 0.48892402,
  0.25111803, 0.48892402, 3.20021051))) < 1e-5
max(abs(p$Sigma %*% p$inverse - I3)) < 1e-12
abs(p$logdet - ldet(p$Sigma)) < 1e-12
# Limit 0: no iteration, unit scales; ecm reports "not converged"
z <- cov.ecm(list(S1, S2), c(10, 20), maxit = 0)
c(z$iterations, z$status, z$scales)
z <- cov.pcm(list(S1, S2), c(10, 20), maxit = 0)
c(z$iterations, z$status, z$scales)
# No weight at all, and a group whose scales collapse to 0: numerical failure
cov.ecm(list(S1, S2), c(0, 0))$status
cov.pcm(list(S1, 0 * S1), c(10, 20))$status
cov.ecm(list(S1, 0 * S1), c(10, 20))$status
