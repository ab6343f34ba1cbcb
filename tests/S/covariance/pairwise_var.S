# var with na.method = "available": each covariance from the rows where
# both variables are present, centred by the means of those rows, as cor
# does (pandas' DataFrame.cov gives the expected values).
a <- c(1.5, NA, 3.0, 4.5, 2.0, NA, 6.0)
b <- c(2.0, 1.0, NA, 3.5, 2.5, 4.0, 5.0)
d <- c(0.5, 1.5, 2.5, NA, 1.0, 2.0, 3.0)
round(var(cbind(a, b, d), na.method = "available"), 10)
round(var(a, b, na.method = "available"), 10)
round(var(cbind(a, b), d, na.method = "available"), 10)
round(var(cbind(a, b, d), na.method = "available", unbiased = F), 10)
# the covariance agrees with the correlation and the two variances of its pair
u <- a; v <- b; u[is.na(b)] <- NA; v[is.na(a)] <- NA
all(abs(var(a, b, na.method = "available") - cor(a, b, na.method = "available") *
  sqrt(var(u, na.method = "available") * var(v, na.method = "available"))) < 1e-12)
# a pair with no rows in common, and one row in common
var(c(1, NA, 3), c(NA, 2, NA), na.method = "available")
var(c(1, NA, 3), c(NA, 2, 5), na.method = "available")
