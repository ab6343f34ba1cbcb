# Additive models.  The loess term smoother lo0_ against the same fit put
# together from the loess routines and an explicit weighted projection;
# backfitting with no smooth terms against weighted least squares
# (make_gam.py, NumPy); a smoothing-spline term against smooth.spline (the
# spline operator is symmetric in the weighted inner product and keeps
# lines, so backfitting on an intercept, x and s(x) ends at the spline
# fit itself); local scoring against GLM fits (statsmodels); the
# call-back's errors.
#
# lo0_ on a straight line with local degree 1: nothing is nonlinear.
n <- 30
x <- (1:n)/n
lo.call <- function(x, y, w, match, nef, span)
	.Fortran("lo0", as.double(x), as.double(y), as.double(w), as.integer(length(y)),
		as.integer(1), as.integer(1), as.integer(200), as.double(span), as.integer(1),
		as.integer(match), as.integer(nef), dof = double(1), s = double(length(y)),
		var = double(length(y)), beta = double(2), integer(5000), as.integer(5000),
		as.integer(20000), double(20000), double(2000))
z <- lo.call(x, 2 + 3 * x, rep(1, n), 1:n, n, 0.5)
max(abs(z$s)) < 1e-12
round(z$beta, 10)
# Ties, a distinct value whose weights are all 0 (x = 0.4), and a left-out
# observation (the last): the same fit from lowesd/lowesb/lowese on the
# distinct points and an explicit weighted projection on 1 and x.
x <- c(1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 11)/10
y <- sin(3 * x) + c(0.1, -0.2, 0.3, 0, 0.2, -0.1, 0.1, 0.3, -0.3, 0.2, 0, -0.1, 7)
w <- c(1, 2, 1, 1, 0, 1, 3, 1, 2, 1, 1, 1, 1)
ux <- sort(unique(x[1:12]))
nef <- length(ux)
m <- c(match(x[1:12], ux), nef + 1)
z <- lo.call(x, y, w, m, nef, 0.6)
wbar <- double(nef)
ybar <- double(nef)
for(i in 1:12) {
	wbar[m[i]] <- wbar[m[i]] + w[i]
	ybar[m[i]] <- ybar[m[i]] + w[i] * y[i]
}
ybar[wbar > 0] <- ybar[wbar > 0] / wbar[wbar > 0]
a <- .Fortran("lowesd", as.integer(106), iv = integer(5000), as.integer(5000),
	as.integer(20000), v = double(20000), as.integer(1), as.integer(nef), 0.6,
	as.integer(1), as.integer(200), as.integer(0))
v <- a$v
v[2] <- 0.6 / 5
b <- .Fortran("lowesb", as.double(ux), ybar, wbar, diag = double(nef), as.integer(1),
	iv = a$iv, as.integer(5000), as.integer(20000), v = v)
e <- .Fortran("lowese", b$iv, as.integer(5000), as.integer(20000), b$v, as.integer(nef),
	as.double(ux), fit = double(nef))
sw <- sqrt(wbar)
sw[wbar <= 0] <- 1e-5
A <- cbind(sw, ux * sw)
H <- A %*% solve(t(A) %*% A) %*% t(A)
nl <- as.vector((e$fit * sw - H %*% (e$fit * sw)) / sw)
hd <- double(nef)
for(i in 1:nef) hd[i] <- H[i, i]
vf <- (b$diag - hd) / wbar
vf[wbar <= 0] <- 0
max(abs(z$s - c(nl[m[1:12]], 0))) < 1e-10
max(abs(z$var - c(vf[m[1:12]], 0))) < 1e-10
abs(z$dof - sum((b$diag - hd)[wbar > 0])) < 1e-10
z$var[5]
z$s[13]
#
# No smooth terms: bakfit_ and baklo_ make one pass of weighted least
# squares; zero-weight observations get x times the coefficients.
x <- (1:10)/10
u <- sin(1:10)
y <- c(1.3, 0.2, 2.5, 1.1, 3, 2.2, 0.7, 3.9, 2.4, 3.3)
w <- c(1, 2, 0, 1, 1, 0.5, 1, 0, 2, 1)
X <- cbind(1, x, u)
f <- .Fortran("bakfit", as.integer(0), X, control = as.integer(c(10, 3, 0, 1, 0, 30, 0)),
	as.double(y), as.double(w), integer(1), double(1), double(1), integer(10), integer(1),
	etal = double(10), s = double(10), eta = double(10), coef = double(3), double(10), 1e-3,
	double(30), double(3), as.integer(1:3), double(55))
round(f$coef, 6)
round(f$eta, 6)
max(abs(f$eta - f$etal)) == 0
f$control[c(5, 7)]
g <- .Fortran("baklo", as.integer(0), X, as.double(y), as.double(w),
	control = as.integer(c(10, 3, 0, 0, 30, 0)), integer(1), 1e-3, integer(10),
	etal = double(10), double(10), eta = double(10), coef = double(3), double(10), double(1),
	double(30), double(3), as.integer(1:3), integer(1), double(1), double(100))
max(abs(g$coef - f$coef)) < 1e-12
g$control[c(4, 6)]
#
# A smoothing-spline term with lambda given ends at the spline fit.
x <- (1:30)/30
y <- cos(5 * x) + x + 0.2 * sin(17 * (1:30))
ss <- smooth.spline(x, y, spar = 0.001)
f <- gam(y ~ s(x, spar = 0.001), bf.epsilon = 1e-12)
max(abs(f$fitted.values - ss$y)) < 1e-8
f$bf.iter <= 3
# Two smooth terms: when x2 is a copy of x the second term adds nothing
# the first has not taken (its fit stays near 0); the variance factors
# are 0 nowhere with positive weight and the nonlinear df are positive.
x2 <- rev(x)
f2 <- gam(y ~ s(x, df = 4) + s(x2, df = 3))
all(f2$nl.df > 0)
all(f2$var > 0)
#
# A loess term: backfitting ends at the fixed point where the smooth is
# the term smoother's nonlinear part of the partial residuals and the
# parametric part the least-squares fit of what the smooth leaves.
fl <- gam(y ~ lo(x, span = 0.5), bf.epsilon = 1e-12)
r <- y - fl$smooth[, 1]
lsfit <- as.vector(cbind(1, x) %*% solve(t(cbind(1, x)) %*% cbind(1, x), t(cbind(1, x)) %*% r))
max(abs(fl$additive.predictors - fl$smooth[, 1] - lsfit)) < 1e-8
zz <- lo.call(x, y - lsfit, rep(1, 30), 1:30, 30, 0.5)
max(abs(zz$s - fl$smooth[, 1])) < 1e-8
abs(as.vector(fl$nl.df) - zz$dof) < 1e-10
#
# Local scoring through glmfit_ and the call-back: Poisson (with and
# without prior weights) and binomial, against statsmodels.
cnt <- c(2, 3, 6, 7, 8, 9, 10, 12, 15, 20, 1, 0, 4, 5, 7, 9, 11, 13, 16, 18)
x2 <- (1:20)/20
pw <- c(1, 2, 1, 1, 0.5, 1, 1, 2, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1, 2, 1)
p1 <- gam(cnt ~ x2, family = "poisson", epsilon = 1e-12)
round(p1$coefficients, 6)
round(p1$deviance, 5)
p1$iter > 1
p2 <- gam(cnt ~ x2, family = "poisson", weights = pw, epsilon = 1e-12)
round(p2$coefficients, 6)
round(p2$deviance, 5)
yb <- c(0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1)
b1 <- gam(yb ~ x2, family = "binomial", epsilon = 1e-12)
round(b1$coefficients, 6)
round(b1$deviance, 5)
# a smooth Poisson term lowers the deviance of the straight line
p3 <- gam(cnt ~ s(x2, df = 3), family = "poisson")
p3$deviance < p1$deviance
p4 <- gam(cnt ~ lo(x2, span = 0.6), family = "poisson")
p4$deviance < p1$deviance
#
# The call-back: no "c.list" in any frame up to the top level; "wz" of the
# wrong length; a list without "one.more".
# (Each try runs in a function: frames made by new.frame last as long as
# the top-level expression that made them.)
glm3 <- function()
	.Fortran("glmfit", as.double(cbind(1, 1:3)), as.integer(3), as.integer(2), as.integer(1),
		as.double(1:3), as.double(c(1, 1, 1)), double(2), eta = double(3), double(3), double(6),
		double(2), as.integer(0), as.integer(1:2), double(9))$eta
try1 <- function() {
	fr <- new.frame(list(a = 1), T)
	.C("init_call", as.integer(fr), list(quote(a <- 2)))
}
try1()
try2 <- function() {
	fr <- new.frame(list(c.list = list(fit = double(3), wz = 0, z = 0, one.more = F)), T)
	.C("init_call", as.integer(fr), list(quote(c.list <- list(fit = c.list$fit,
		wz = c(1, 1), z = c.list$fit, one.more = F))))
	glm3()
}
try2()
try3 <- function() {
	fr <- new.frame(list(c.list = list(fit = double(3), wz = 0, z = 0, one.more = F)), T)
	.C("init_call", as.integer(fr), list(quote(c.list <- list(fit = c.list$fit,
		wz = c(1, 1, 1), z = 1:3))))
	glm3()
}
try3()
# a well-formed step that stops at once leaves the first weighted fit
try4 <- function() {
	fr <- new.frame(list(c.list = list(fit = double(3), wz = 0, z = 0, one.more = F)), T)
	.C("init_call", as.integer(fr), list(quote(c.list <- list(fit = c.list$fit,
		wz = c(1, 1, 1), z = c(5, 5, 5), one.more = F))))
	glm3()
}
try4()
# call-back flag 0: one outer iteration and no S evaluation, even with a
# step registered; flag 1 runs the step.
try5 <- function(flag) {
	fr <- new.frame(list(c.list = list(fit = double(3), wz = 0, z = 0, one.more = F)), T)
	.C("init_call", as.integer(fr), list(quote(stop("the call-back ran"))))
	.Fortran("bakfit", as.integer(flag), as.double(cbind(1, 1:3)),
		control = as.integer(c(3, 2, 0, 1, 0, 30, 0)), as.double(c(1, 2, 4)),
		as.double(c(1, 1, 1)), integer(1), double(1), double(1), integer(3), integer(1),
		double(3), double(3), eta = double(3), double(2), double(3), 1e-3, double(6),
		double(2), as.integer(1:2), double(16))$eta
}
try5(0)
try5(1)
