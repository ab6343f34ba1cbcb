# Projection pursuit regression: x (n by p) and y (n by q) are required by
# name, with maxterm and minterm; wt, rwt, xpred, optlevel, sp and bass are
# optional.  The old-S routine checks and fits; its answer is a list of
# "ypred", "fl2", "alpha", "beta", "z", "zhat", "allalpha", "allbeta",
# "esq" and "esqrsp".
ppreg <- function(x, y, ...) .S(ppreg(x = x, y = y, ...), "ppreg")
