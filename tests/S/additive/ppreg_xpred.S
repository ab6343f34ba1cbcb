# Predictions at the rows of xpred do not depend on how many rows it has.
n <- 30; u1 <- sin(1:n * 1.3); u2 <- cos(1:n * 0.7); X <- cbind(u1, u2)
few <- ppreg(X, u1 + u2, maxterm = 1, minterm = 1, xpred = X[1:5, ])$ypred
all <- ppreg(X, u1 + u2, maxterm = 1, minterm = 1, xpred = X)$ypred
many <- ppreg(X, u1 + u2, maxterm = 1, minterm = 1, xpred = rbind(X, X, X[1:5, ]))$ypred
dim(few)
dim(many)
max(abs(few - all[1:5])) == 0
max(abs(many[c(1:30, 31:60, 61:65)] - all[c(1:30, 1:30, 1:5)])) == 0
# at x itself the predictions are the fitted values, y less the residuals
res <- ppreg(X, u1 + u2, maxterm = 1, minterm = 1)$ypred
max(abs(all + res - (u1 + u2))) < 1e-5
# values beyond single precision, missing or infinite: an error of ppreg;
# a missing coordinate of xpred predicts a missing value
bx <- X
bx[4, 2] <- 1e300
ppreg(bx, u1 + u2, maxterm = 1, minterm = 1)
ppreg(X, u1 + u2 + c(NA, 1:29), maxterm = 1, minterm = 1)
ppreg(X, u1 + u2, maxterm = 1, minterm = 1, wt = c(Inf, 1:29))
is.na(ppreg(X, u1 + u2, maxterm = 1, minterm = 1, xpred = rbind(X[1:2, ], c(NA, 1)))$ypred)
