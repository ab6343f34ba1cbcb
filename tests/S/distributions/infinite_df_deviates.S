# Deviates with an infinite degree of freedom are their limits: t is the
# normal, and F's infinite side is exactly 1, so with one seed the draws
# equal the normal and chi-square draws that the same generator gives.
set.seed(11); a <- rt(6, Inf); set.seed(11); b <- rnorm(6)
all(a == b)
set.seed(12); a <- rf(6, 4, Inf); set.seed(12); b <- rchisq(6, 4)
all(4 * a == b)
set.seed(13); a <- rf(6, Inf, 10); set.seed(13); b <- rchisq(6, 10)
max(abs(a / (10 / b) - 1)) < 1e-15
rf(2, Inf, Inf)
