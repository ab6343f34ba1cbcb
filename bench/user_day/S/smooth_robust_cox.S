x1 <- day[["x one"]]; x2 <- day$x2; y <- day[["y value"]]; tm <- day$time; st <- day$status
keep <- !is.na(x2) & !is.na(y)
X <- cbind(x1, x2)[keep, ]; yy <- y[keep]
s <- smooth.spline(x1[keep], yy)
names(s)
s$df
l <- lowess(x1[keep], yy)
l$y[1:3]
r <- ltsreg(X, yy)
r$coef
l1 <- l1fit(X, yy)
l1$coef
o <- order(tm)
n <- length(tm)
f <- .C("S_coxfit2", maxiter = 25L, as.integer(n), 1L, as.double(tm[o]), as.integer(st[o]), as.double(x1[o]), double(n), rep(1., n),
   integer(n), means = double(1), beta = double(1), u = double(1), var = double(1),
   loglik = double(2), rank = 0L, double(2 + 3 + 2 * n), 1e-9, 1e-9, 0.)
f$beta; f$var; f$loglik
