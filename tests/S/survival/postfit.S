# Residuals, hazards and person-years through .C.  Times 1, 2, 2, 3 with
# status 1, 1, 0, 1 and unit risk scores have Breslow hazard steps 1/4,
# 1/3 and 1 at times 1, 2 and 3.
tm <- as.double(c(1, 2, 2, 3))
st <- c(1L, 1L, 0L, 1L)
near <- function(a, b) length(a) == length(b) && all(abs(a - b) < 1e-10)
m <- .C("S_coxmart", 4L, 0L, tm, st, integer(4), rep(1., 4), rep(1., 4), double(4))
m[[5]]
near(m[[8]], c(1 - 1/4, 1 - 7/12, -7/12, 1 - 19/12))
# the same rows as (0, time] intervals
a <- .C("S_agmart", 4L, 0L, double(4), tm, st, rep(1., 4), rep(1., 4), integer(4), double(4))
near(a[[9]], m[[8]])
# hazard increments at the first row of each event time, and the
# cumulative hazard of each row over its interval
h <- .C("S_aghaz2", 4L, double(4), tm, st, rep(1., 4), c(0L, 0L, 0L, 1L), double(4), double(4))
near(h[[7]], c(1/4, 1/3, 0, 1))
near(h[[8]], c(1/4, 7/12, 7/12, 19/12))
# score residuals sum to the score: sum(x at events) - risk-set means
x <- as.double(c(1, 0, 1, 0))
s <- .C("S_coxscore", 4L, 1L, c(tm, as.double(st)), x, integer(4), rep(1., 4), rep(1., 4), 0L,
        double(4), double(2))
near(sum(s[[9]]), 1 - (2/4 + 1/3 + 0))
# groups 3, 1, 3, 2: three groups in the order of their first rows
g <- .C("S_rowsum", dim = c(4L, 1L), -999., x = c(1., 2., 3., 4.), group = c(3., 1., 3., 2.))
g$dim
g$x[1:3]
g$group
# the counting-process fit over sort indices, no iterations: the
# log-likelihood -log(4) - log(3) at 0 and the score 1 - 5/6
f <- .C("S_agfit3", 0L, 4L, 1L, double(4), tm, st, x, double(4), rep(1., 4), 1L, 4L,
        c(3L, 2L, 1L, 0L), 0:3, double(1), 0., double(1), double(1), double(2), 0L,
        double(2 + 3 + 4), 1e-9, 1e-9, 0.)
near(f[[18]], rep(-log(4) - log(3), 2))
near(f[[16]], 1 - 5/6)
f[[19]]
# 100 days of follow-up of one subject at factor level 2, weight 2.5
p <- .C("S_pyears2", 1L, 2L, 1L, as.double(c(100, 1)), 2.5, 1L, 1L, 2L, double(0), 2., double(2),
        double(2), double(2), double(1))
p[[11]]
p[[12]]
p[[13]]
p[[14]]
# expected-survival curves need room for every event time
.C("S_agsurv3", 1L, 1L, 1L, 1L, 0L, rep(1., 4), 10., c(0, 0.5), 0.7, 0.4, 0.2, 4L,
   c(double(4), tm, as.double(st)), x, double(1), double(1), double(1), 2L)
cat("after\n")
