# Projection pursuit regression and classification.
#
# y = exp(a.x) with a = (0.6, 0.8, 0) and no noise: one term recovers a up
# to sign.  The tolerance: the fit leaves a fraction fl2 (below 1e-4) of
# the variance unexplained; a direction off by delta leaves about delta^2
# times the variance of the ridge's slope, so delta is of order 0.01 at
# most; each component is asked to be within 0.02.
n <- 100
u1 <- sin(1:n * 1.3)
u2 <- cos(1:n * 0.7)
u3 <- sin(1:n * 2.1 + 1)
x <- cbind(u1, u2, u3)
a <- c(0.6, 0.8, 0)
y <- as.vector(exp(x %*% a))
f <- ppreg(x, y, maxterm = 2, minterm = 1)
names(f)
f$fl2 < 1e-4
max(abs(abs(f$alpha[1, ]) - a)) < 0.02
abs(sum(f$alpha[1, ]^2) - 1) < 1e-6
dim(f$ypred)
dim(f$z)
dim(f$allalpha)
# without xpred "ypred" holds the residuals: with xpred = x it holds the
# fitted values, and the two add up to y
g <- ppreg(x, y, maxterm = 2, minterm = 1, xpred = x)
max(abs(f$ypred + g$ypred - y)) < 1e-4
# the projections come sorted, and the ridge function has weighted mean
# 0 and variance 1
all(f$z[-1, 1] >= f$z[-n, 1])
abs(mean(f$zhat[, 1])) < 1e-5
abs(mean(f$zhat[, 1]^2) - 1) < 1e-4
# two responses, the second 2 y1 + 1: their loadings are in ratio 1 : 2
y1 <- as.vector((x %*% a)^2)
f2 <- ppreg(x, cbind(y1, 2 * y1 + 1), maxterm = 3, minterm = 1)
abs(f2$beta[1, 2] / f2$beta[1, 1] - 2) < 1e-4
# constant responses: no term, the predictions are the mean (residuals 0)
g0 <- ppreg(x, cbind(rep(3, n)), maxterm = 2, minterm = 1)
range(g0$ypred)
g0$alpha
# optlevel 0 keeps every forward term (here more than minterm): alpha has
# a row of unit length for each
k <- ppreg(x, y1, maxterm = 3, minterm = 1, optlevel = 0)
nrow(k$alpha) > 1
max(abs(k$alpha^2 %*% c(1, 1, 1) - 1)) < 1e-5
sum(k$esq)
#
# Argument errors.
ppreg(x, y, maxterm = 2, minterm = 1, optlevel = -1)
ppreg(x, y, maxterm = 2, minterm = 1, optlevel = 4)
ppreg(x, y, maxterm = 2, minterm = 1, foo = 3)
ppreg(x, y, maxterm = 2, minterm = 1, 3)
ppreg(x, y, minterm = 1)
ppreg(x, y, maxterm = 1, minterm = 2)
ppreg(x, y[1:50], maxterm = 1, minterm = 1)
ppreg(x, y, maxterm = 1, minterm = 1, wt = 1:3)
# failed checks of the fitting driver are reported, not an empty model
ppreg(x, y, maxterm = 1, minterm = 1, wt = c(-1, rep(1, n - 1)))
ppreg(x, y, maxterm = 1, minterm = 1, sp = -0.5)
ppreg(x, y, maxterm = 1, minterm = 1, bass = 11)
ppreg(x, y, maxterm = 1, minterm = 1, wt = rep(0, n))
#
# Prediction from a model vector made by hand: one term, p = q = 1, n = 3,
# projections 0, 1, 2 with values 10, 20, 40, response scale 2 and mean
# 1.  Beyond the ends: the end values; at a projection: its value; in
# between: linear interpolation.  (2 v + 1.)
smod <- as.single(c(1, 1, 1, 3, 1, 1, 2, 1, 1, 10, 20, 40, 0, 1, 2, 0))
yh <- function(pt) .Fortran("yhat", as.single(pt), smod, pred = single(1))$pred
c(yh(-5), yh(5), yh(1), yh(1.5), yh(0.25))
#
# Derivatives of a smooth: three blocks or more take slopes between
# neighbours (1, 2, 4, 5); points pooled into two blocks share the slope
# between them (0.005 -> 1.005, 1 -> 3: slope 2); one block gives 0.
der <- function(x, s, fdel) .Fortran("ppder", as.integer(length(x)), as.single(x), as.single(s),
	as.single(rep(1, length(x))), as.single(fdel), d = single(length(x)), single(3 * length(x)))$d
der(c(0, 1, 2, 3), c(0, 1, 4, 9), 0.02)
der(c(0, 0.01, 1, 1.01), c(1, 1, 3, 3), 0.02)
der(c(0, 0.001, 0.002, 0.003), c(1, 2, 3, 4), 5)
#
# Conjugate gradients: a zero component is no overflow (diag(2, 3) sol =
# (2, 0) gives (1, 0)); products beyond 1e36 end the fit.
.Fortran("ppconjg", as.integer(2), as.double(c(2, 0, 3)), as.double(c(2, 0)), sol = double(2), as.single(0.001),
	as.integer(1), double(8))$sol
.Fortran("ppconjg", as.integer(2), c(1e20, 0, 1e20), c(1e20, 1e20), sol = double(2),
	as.single(0.001), as.integer(1), double(8))$sol
#
# Classification helpers.  diagc_: priors summing to 2 are halved, to
# 0.99995 kept; a loss matrix with a nonzero diagonal is refused; a class
# code outside 1..q is refused.
nolos <- as.single(c(1e20, 0, 0, 0))
dc <- function(pi, loss, y) .Fortran("diagc", as.integer(2), as.integer(length(y)), pi = as.single(pi),
	as.single(loss), as.single(y), ier = integer(1))[c("pi", "ier")]
dc(c(1.5, 0.5), nolos, c(1, 2))
p2 <- dc(c(0.49995, 0.5), nolos, c(1, 2))
p2$pi == as.single(c(0.49995, 0.5))
p2$ier
dc(c(1e20, 0), c(1, 1, 1, 0), c(1, 2))$ier
dc(c(1e20, 0), c(0, 2, 1, 0), c(1, 2))$ier
dc(c(1e20, 0), nolos, c(1, 3))$ier
# clsfy_ on q = 2 (model vector with ml = p = n = 1; prior factors 1
# and 3 after the criterion).  Equal probabilities: class 1; equal
# expected losses: class 1; negative scores shifted; priors scale.
sm <- as.single(c(1, 1, 2, 1, 1, rep(0, 9), 1, 3))
cl <- function(pi, loss, s) unlist(.Fortran("clsfy", as.single(pi), as.single(loss), as.single(s), sm,
	cls = integer(1), risk = single(1))[c("cls", "risk")])
cl(c(1e20, 0), nolos, c(0.5, 0.5))
cl(c(1e20, 0), nolos, c(-1, -3))
cl(c(1e20, 0), c(0, 1, 1, 0), c(0.5, 0.5))
cl(c(1e20, 0), c(0, 1, 3, 0), c(0.3, 0.7))
cl(c(0.5, 0.5), nolos, c(0.6, 0.4))
cl(c(1e20, 0), nolos, c(0, 0))
#
# Pooling: 0.3 and 0.35 are merged first (their gap is the smaller), then
# the pool with 0; 2 stays apart.  Weighted from first and last points:
# x (0 * 1 + 0.325 * 2) / 3, y (1 * 1 + 3 * 2) / 3.
unlist(.Fortran("pool", as.integer(4), x = as.single(c(0, 0.3, 0.35, 2)), y = as.single(c(1, 2, 4, 8)),
	w = as.single(c(1, 1, 1, 1)), as.single(0.4))[c("x", "y", "w")])
# Variable importance of a one-term model along the first predictor:
# derivatives 1, 2, 4, 5 sum to 12, the first predictor's spread is
# sqrt(5): -12 sqrt(5) = -26.83282; the second predictor does not enter.
.Fortran("import", as.integer(1), as.integer(1), as.integer(2), as.integer(1), as.integer(4),
	as.single(rep(1, 4)), as.single(4), as.single(c(0, 5, 1, 6, 2, 7, 3, 9)), as.single(1),
	as.single(c(1, 0)), as.single(1), as.single(c(0, 1, 4, 9)), as.single(c(0, 1, 2, 3)),
	single(32), imp = single(4), single(4))$imp
