# Tuning constants at the ends of their range: a result the routine can
# give, or a refusal that says what the bound is; never a NaN smooth, an
# assertion of the routine, a limit read as no iterations at all, or an
# infinite value passed to the routine.
d <- data.frame(x = 1:10, y = exp(0.3 * (1:10)) + c(0.1, -0.1))
fit <- nls(y ~ exp(b * x), d, start = list(b = 0.2))$parameters
round(fit, 6)
# a limit beyond the routine's integers is as large a limit as it can count
identical(nls(y ~ exp(b * x), d, start = list(b = 0.2), control = list(maxiter = 1e300))$parameters, fit)
identical(nls(y ~ exp(b * x), d, start = list(b = 0.2), control = list(maxiter = Inf))$parameters, fit)
nls(y ~ exp(b * x), d, start = list(b = 0.2), control = list(maxiter = NA))
nls(y ~ exp(b * x), d, start = list(b = 0.2), control = list(tol = Inf))
set.seed(1)
x <- 1:20
y <- 2 * x + rnorm(20)
# rbiwt works in single precision
rbiwt(x, y, ct = 1e-320)
rbiwt(x, y, ct = 1e300)
# kernel widths so small that the kernel's values overflow (the box
# window at each of x's values holds that value alone while they do not)
ksmooth(x, y, bandwidth = 1e-320)
ksmooth(x, y, bandwidth = 2^-1022)
kdensity(y, bandwidth = 3e-309, x.points = 1)
density(y, width = 1e-320)
all(ksmooth(x, y, bandwidth = 1e-300, x.points = c(1, 2))$y == y[1:2])
lmRob.mm(x, y, efficiency.c = 1e-160)
lmRob.mm(x, y, efficiency.c = 1e8)
f <- function(p) sum((p - c(1, 2))^2)
nlminb(c(0, 0), f, scale = 1e-320)
ms(~ (y - a * x^2)^2, data.frame(x = 1:10, y = (1:10)^2), start = list(a = 1.5), scale = 1e-320)
