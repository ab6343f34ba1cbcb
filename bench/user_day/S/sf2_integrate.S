options(digits = 15)
r <- integrate(dnorm, -Inf, Inf)
names(r)
r
integrate(function(x) 1/sqrt(x), 0, 1)$value
integrate(dnorm, 0, 1e5)$value
integrate(function(x) exp(-x), 0, Inf)$value
integrate(function(x) ifelse(x > 0, 1, 0), -1, 1)
integrate(function(x) NA * x, 0, 1)
integrate(function(x) 1/x, 0, 1)
