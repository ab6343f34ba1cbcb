# Cox fits for right-censored data through .C.  Times 1, 2, 2, 3 with status
# 1, 1, 0, 1 have risk sets of 4, 3 and 1 at the event times, so the null
# log-likelihood is -log(4) - log(3) and the Breslow cumulative hazard is
# 1/4, 1/4 + 1/3 and 1/4 + 1/3 + 1.
tm <- as.double(c(1, 2, 2, 3))
near <- function(a, b) length(a) == length(b) && all(abs(a - b) < 1e-10)
st <- c(1L, 1L, 0L, 1L)
r <- .C("S_coxfit_null", 4L, 0L, tm, st, rep(1., 4), rep(1., 4), integer(4),
        double(1), double(4))
near(r[[8]], -log(4) - log(3))
near(r[[9]], c(1 - 1/4, 1 - 7/12, -7/12, 1 - 19/12))
r[[7]]
# One covariate at beta 0 with no iterations: the same log-likelihood, the
# score sum(x at events) - sum of risk-set means, and the score test.
x <- as.double(c(1, 0, 1, 0))
f <- .C("S_coxfit2", 0L, 4L, 1L, tm, st, x, double(4), rep(1., 4), integer(4),
        double(1), 0., double(1), double(1), double(2), 0L, double(2 + 3 + 8),
        1e-9, 1e-9, 0.)
near(f[[14]], rep(-log(4) - log(3), 2))
# centred x: 0.5, -0.5, 0.5, -0.5; risk-set means 0, -1/6, -0.5
near(f[[12]], 0.5 - 0.5 - 0.5 - (0 - 1/6 - 0.5))
# information: variances of x over the risk sets, 1/4 + 2/9 + 0
near(f[[13]], 1 / (1/4 + 2/9))
near(f[[19]], (1/6)^2 / (1/4 + 2/9))
f[[15]]
f[[10]]
# Details per event time, in counting-process form (start 0).
y <- c(0, 0, 0, 0, tm, as.double(st))
d <- .C("S_coxdetail", 4L, 1L, 3L, y, x, integer(4), rep(1., 4), rep(1., 4),
        double(3), double(3), double(3), 1L, double(3), double(2 + 3))
d[[3]]
near(d[[4]][9:11], c(1/4, 1/3, 1))
d[[4]][1:3]
d[[4]][5:7]
d[[13]]
near(sum(d[[10]]), f[[12]])
near(sum(d[[11]]), 1/4 + 2/9)
# Room for fewer event times than the data hold is refused.
.C("S_coxdetail", 4L, 1L, 2L, y, x, integer(4), rep(1., 4), rep(1., 4),
   double(2), double(2), double(2), 1L, double(2), double(2 + 3))
cat("after\n")
