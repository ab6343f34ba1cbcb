# The genetic searches given counts that are no counts: infinite (once
# 2^63 - 1 generations, run until killed), beyond 2^31, negative or missing;
# each is refused naming its argument.
x <- c(4.2, 1.5, 3.3, 8.1, 2.7, 6.4, 5.0, 9.9, 7.3, 0.6, 3.8, 2.2, 6.6, 1.1, 5.7, 4.9, 8.8, 7.7, 0.9, 9.1)
y <- c(2.1, 0.4, 1.9, 5.2, 1.3, 3.9, 3.1, 6.5, 4.4, 0.2, 2.5, 1.0, 4.1, 0.8, 3.3, 3.0, 5.6, 4.9, 0.1, 6.0)
m <- cbind(x, y)
cov.mve(m, births = Inf)
cov.mve(m, births = 1e10)
cov.mve(m, immigrants = -1)
cov.mve(m, popsize = NA)
ltsreg(x, y, nrand = Inf)
ltsreg(x, y, nmar = 1e10)
ltsreg(x, y, popsize = 0)
ltsreg(x, y, nrand = "a")
# a good call: points on the line y = 2x + 1 but for two wild ones give that
# line exactly
ltsreg(1:10, c(2 * (1:8) + 1, 40, -30))$coefficients
cat("the session goes on\n")
