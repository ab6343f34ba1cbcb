# Huge, infinite and missing values and empty data in the classic and
# robust functions: an error in the function's own words, or the value
# the arithmetic defines.
rowsum(c(Inf, 1, 2, NaN), c(1, 1, 2, 2))
t <- tree(1:6, c(1, 1, 2, 5, 5, 6), minsize = 2, mincut = 1, mindev = 0)
predict(t, c(Inf, -Inf, NaN))$where
f <- twoway(matrix(c(1, 4, NaN, 2, 5, 8, 3, 6, 9), 3))
f$residuals
twoway(matrix(c(1, 4, Inf, 2), 2))
twoway(matrix(0, 0, 2))
lowess(double(0), double(0))
lowess(c(-1e308, 1e308, 0), 1:3)
lowess(c(1, Inf, 2), 1:3)
dist(matrix(0, 3, 0))
stepwise(matrix(c(1, Inf, 3, 4, 5, 6), 3), 1:3)
cov.mcd(cbind(c(1e308, 2, 3, 4, 5), c(1, 3, 2, 5, 4)))
cov.mve(cbind(c(Inf, 2, 3, 4, 5), c(1, 3, 2, 5, 4)))
ltsreg(c(-1e308, 1e308, 1:8), 1:10)
# a constant column is its own MCD: centre 3, variance 0, every weight 1
m <- cov.mcd(rep(3, 10))
c(m$center, m$cov, m$raw.cov)
m$wt
cat("after\n")
