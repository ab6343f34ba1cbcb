options(digits = 15)
integrate(dnorm, -Inf, Inf)$integral
integrate(function(x) exp(-x), 0, Inf)$integral
integrate(function(x) 1/sqrt(x), 0, 1)$integral
integrate(function(x) x^2, 0, 3)$integral
integrate(dnorm, 0, 1e5)$integral
optimize(function(x) (x - 1/3)^2, c(0, 1))
uniroot(function(x) x^3 - 2, c(0, 2))$root
uniroot(function(x) x - 1, c(2, 3))
o <- optim(c(-1.2, 1), function(p) 100 * (p[2] - p[1]^2)^2 + (1 - p[1])^2, method = "BFGS")
o$par
o$value
approx(c(1, 2, 3), c(10, 20, 40), xout = c(0.5, 1.5, 2.5, 3.5))
approx(c(1, 2, NA, 3), c(10, 20, 30, 40), xout = 2.5)
approx(c(1, 2, 3), c(10, 20, 40), xout = c(0.5, 3.5), rule = 2)$y
spline(c(1, 2, 3, 4), c(1, 4, 9, 16), n = 4)
lowess(1:10, c(2, 4, 3, 6, 8, 7, 10, 12, 11, 14))$y
d <- density(c(1, 2, 2.5, 4, 7), n = 5, width = 2)
d
