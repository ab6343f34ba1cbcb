# Quantiles of data holding infinite values: interpolation toward an
# infinite neighbour is infinite, between finite values as usual.
quantile(c(1, 2, Inf))
quantile(c(-Inf, 2, Inf), c(0.1, 0.5, 0.9))
quantile(c(1, Inf, Inf), 0.6)
quantile(c(Inf, 1, 3, 5), 0.5, rule = 1)
quantile(c(1, Inf), 0.5, rule = 3)
quantile(c(1, 2), 0.5, weights = c(1, Inf))
quantile(c(1, NaN, 3), 0.5, na.rm = T)
