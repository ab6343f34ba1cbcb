# Statistical functions given a wrong value for one of their settings (NULL,
# NA, Inf, 0, a string, a huge number): each refuses it naming the argument
# the user typed, where the compiled routine once answered with its own
# argument numbers ("Missing values in argument 27", "Argument 4 has zero
# length") or internal counts ("h (5000000011) must lie between 1 and n").
x <- c(4.2, 1.5, 3.3, 8.1, 2.7, 6.4, 5.0, 9.9, 7.3, 0.6, 3.8, 2.2, 6.6, 1.1, 5.7, 4.9, 8.8, 7.7, 0.9, 9.1)
y <- c(2.1, 0.4, 1.9, 5.2, 1.3, 3.9, 3.1, 6.5, 4.4, 0.2, 2.5, 1.0, 4.1, 0.8, 3.3, 3.0, 5.6, 4.9, 0.1, 6.0)
m <- cbind(x, y, x * y - 3)
gam(y ~ x, bf.epsilon = NULL)
gam(y ~ x, bf.maxit = NULL)
gam(y ~ x, epsilon = Inf)
gam(y ~ x, maxit = -1)
fanny(m, 2, tol = NA)
fanny(m, 2, tol = Inf)
ellipsoidhull(m, tol = NULL)
leaps(m, y, method = "r2", nbest = NULL)
leaps(m, y, method = "r2", nbest = 0)
leaps(m, y, method = "r2", tol = Inf)
# a good call between the refused ones: linear interpolation reproduces the
# plane z = 1 + x + 2y, 2.25 at (0.25, 0.5)
interp(c(0, 1, 1, 0, 0.5), c(0, 0, 1, 1, 0.5), c(1, 2, 4, 3, 2.5), 0.25, 0.5)$z
interp(c(0, 1, 1, 0, 1), c(0, 0, 1, 1, 1), c(1, 2, 3, 4, 9), xo = NULL, 0.5)
interp(c(0, 1, 1, 0, 1), c(0, 0, 1, 1, 1), c(1, 2, 3, 4, 9), xo = NaN, 0.5)
interp(c(0, 1, 1, 0, 1), c(0, 0, 1, 1, 1), c(1, 2, 3, 4, 9), 0.5, yo = Inf)
interp(c(0, 1, 1, 0, 1), c(0, 0, 1, 1, 1), c(1, 2, 3, 4, 9), 0.5, 0.5, ncp = -1)
interp(c(0, 1, 1, 0, 1), c(0, 0, 1, 1, 1), c(1, 2, 3, 4, 9), 0.5, 0.5, ncp = NULL)
ksmooth(x, y, bandwidth = Inf)
ksmooth(x, y, bandwidth = NA)
ksmooth(x, y, x.points = NULL)
ksmooth(x, y, x.points = NaN)
kdensity(x, bandwidth = "a", x.points = 1:3)
kdensity(x, x.points = numeric(0))
lmsreg(x, y, intercept = 1e10)
lmsreg(x, y, quan = NA)
lmsreg(x, y, quan = 0)
lmsreg(x, y, quan = 1e10)
ltsreg(x, y, intercept = NA)
cat("the session goes on\n")
