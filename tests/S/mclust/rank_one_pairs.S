# Pairs whose scatter matrix has rank one, in 7 and 8 variables.  The
# scatter of the points 0 and a about their mean is a a' / 2: one eigenvalue
# |a|^2 / 2 and zeros.  The decomposition of such a matrix used to fail on
# rounding errors below the normal range, and the clustering stopped with
# "singular value decomposition failed in the clustering".
a <- c(5, -2, -4, -2, -2, -4, 2)
b <- c(3, 1, 0, 1, 4, -1, 4, -2)
sum(a^2)
sum(b^2)
# Model 1's increment for a pair: with the resolution floor eta = 10^-6
# (digits 6, scale 1) and S = |a|^2 / 2, p (2 log((S + eta) / 2) - 2 log eta)
# less the penalty 4p (log(2p) + 1.5).
incr <- function(p, S) p * (2 * log((S + 1e-6) / 2) - 2 * log(1e-6)) - 4 * p * (log(2 * p) + 1.5)
x <- rbind(0, a)
z <- mhclust(x)
z$merge
z$size
abs(z$crit - incr(7, 36.5)) < 1e-4
# Shapes divide the decreasing eigenvalues in order: the one non-zero
# eigenvalue meets the first shape, 1.
abs(mhclust(x, shape = 1:7)$crit - incr(7, 36.5)) < 1e-4
abs(mhclust(rbind(0, b))$crit - incr(8, 24)) < 1e-4
# A third point far from both (squared distances 73, 550 and 753): 0 and a
# merge first, then the third joins, under every model, with and without
# noise.
y <- rbind(0, a, c(9, 9, 9, 9, 9, 9, 8))
for(k in 1:11) for(noise in if(k <= 7) c(F, T) else F) {
	z <- mhclust(y, model = k, noise = noise)
	cat(k, noise, z$merge, z$size, all(abs(z$crit) < Inf), "\n")
}
# The same in 8 variables: squared distances 48, 1048 and 800.
yb <- rbind(0, b, 10 + b)
for(k in 1:7) cat(k, mhclust(yb, model = k)$merge, mhclust(yb, model = k, noise = T)$merge, "\n")
