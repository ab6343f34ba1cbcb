# The survival and life-data routines take their sizes from count arguments:
# a vector shorter than those sizes say is refused, naming the argument,
# instead of being read or written past its end (each call below ended the
# session with a bad address or a corrupted heap).  Each row of the table is
# one routine with one argument too short.
tm <- as.double(c(1, 2, 2, 3)); st <- c(1L, 1L, 0L, 1L); x <- as.double(c(1, 0, 1, 0))
one <- rep(1., 4)
near <- function(a, b) length(a) == length(b) && all(abs(a - b) < 1e-12)
.C("S_coxfit_null", 100000L, 0L, tm, st, one, one, integer(4), double(1), double(4))
.C("S_coxfit2", 5L, 4L, 2L, tm, st, x, double(4), one, integer(4), double(2), double(2),
   double(2), double(4), double(2), 0L, double(8 + 6 + 8), 1e-9, 1e-9, 0.)[[1]]
.C("S_coxfit2", 5L, 4L, 1L, tm, st, x, double(4), one, integer(4), double(1), 0., double(1),
   double(1), double(2), 0L, double(12), 1e-9, 1e-9, 0.)[[1]]
y3 <- c(0, 0, 0, 0, tm, as.double(st))
.C("S_agfit2", 5L, 4L, 1L, double(4), tm[1:3], st, x, double(4), one, integer(4), double(1), 0., double(1),
   double(1), double(2), 0L, double(2 + 3 + 4), integer(4), 1e-9, 1e-9, 0.)[[1]]
.C("S_agfit2", 5L, 4L, 1L, double(4), tm, st, x, double(4), one, integer(4), double(1), 0.,
   double(1), double(1), double(2), 0L, double(2 + 3 + 4), integer(3), 1e-9, 1e-9, 0.)[[1]]
.C("S_agexact", 5L, 4L, 1L, double(4), tm, st, x, double(4), integer(4), double(1), 0.,
   double(1), double(1), double(2), 0L, double(1 + 3 + 3), integer(4), 1e-9, 1e-9, 0.)[[1]]
.C("S_agfit_null", 6L, 0L, double(4), tm, st, double(4), one, integer(4), double(1))
.C("S_coxdetail", 4L, 1L, 3L, y3[1:11], x, integer(4), one, one, double(3), double(3),
   double(3), 1L, double(3), double(2 + 3))
.C("S_coxmart", 4L, 0L, tm, st, integer(4), one, one, double(3))
.C("S_coxscore", 4L, 1L, c(tm, as.double(st)), x, integer(4), one, one, 0L, double(3), double(2))
.C("S_coxhaz2", 5L, one, st, integer(4), double(4), double(4))
.C("S_survfit2", 4L, c(tm, as.double(st))[1:7], 0., one, integer(4), 1L, 1L, double(4),
   double(4), double(4), double(4), 0L)
.C("S_survdiff2", 4L, 2L, 2L, 0., tm, st, c(1L, 2L, 1L, 2L), c(0L, 0L, 0L, 1L), double(4),
   double(3), double(4), double(2), double(4))
.C("S_survConcordance", 4L, rev(tm), rev(st), x, 2L, c(0., 1.), integer(3), integer(5))
.C("S_coxph_wtest", 2L, 1L, c(1., 0., 0., 1.), 1., double(2), 1e-9)
.C("S_survreg", 20L, 4L, 1L, c(log(tm), as.double(st)), 2L, rep(1., 4), double(4), double(1),
   1L, c(0., 0.), double(6), double(4), double(2), 0L, 1e-9, double(24), 1L)
.C("S_survreg2", 20L, 4L, 1L, c(log(tm), as.double(st)), 2L, rep(1., 4), one, double(4),
   double(2), 1L, rep(1L, 4), double(9), double(3), double(1), 0L, 1e-9, 1e-9, 1L, 0L)
# A missing time in survdiff belongs to no tie group: the scan never passed
# it (the call did not return); it is refused, as are groups and strata
# beyond the counts the outputs are sized for.
g <- c(1L, 2L, 1L, 2L)
.C("S_survdiff2", 4L, 2L, 1L, 0., c(1., 2., NA, 3.), st, g, c(0L, 0L, 0L, 1L), double(2),
   double(2), double(4), double(2), double(4), NAOK = T)
.C("S_survdiff2", 4L, 2L, 1L, 1., c(NA, 2., 2., 3.), st, g, c(0L, 0L, 0L, 1L), double(2),
   double(2), double(4), double(2), double(4), NAOK = T)
.C("S_survdiff2", 4L, 2L, 1L, 0., tm, st, c(1L, 3L, 1L, 2L), c(0L, 0L, 0L, 1L), double(2),
   double(2), double(4), double(2), double(4))
.C("S_survdiff2", 4L, 2L, 1L, 0., tm, st, g, c(0L, 1L, 0L, 1L), double(2), double(2),
   double(4), double(2), double(4))
# Log-rank by hand for these data (times 1, 2, 2, 3, status 1, 1, 0, 1,
# groups 1, 2, 1, 2): at time 1 four at risk, two of each group, one event
# of group 1; at time 2 three at risk (one of group 1), one event of group
# 2; at time 3 one at risk (group 2), its event.  Expected for group 1:
# 2/4 + 1/3 + 0 = 5/6; the variance 1/4 + 2/9 (nothing at time 3, r = 1).
d <- .C("S_survdiff2", 4L, 2L, 1L, 0., tm, st, g, c(0L, 0L, 0L, 1L), double(2), double(2),
   double(4), double(2), double(4))
d[[9]]
all(abs(d[[10]] - c(5/6, 13/6)) < 1e-12)
abs(d[[11]][1] - (1/4 + 2/9)) < 1e-12
# A prediction missing from xsort (an NA among them) would leave the tree's
# counts wrong for every later pair: refused.  With every prediction present
# the five counts add up to n(n-1)/2.
.C("S_survConcordance", 4L, rev(tm), rev(st), c(0., 1., NA, 0.), 2L, c(0., 1.), integer(4),
   integer(5), NAOK = T)[[8]]
.C("S_survConcordance", 4L, rev(tm), rev(st), c(0., 1., 0.5, 0.), 2L, c(0., 1.), integer(4),
   integer(5))[[8]]
k <- .C("S_survConcordance", 4L, rev(tm), rev(st), c(0., 1., 1., 0.), 2L, c(0., 1.),
   integer(4), integer(5))[[8]]
sum(k)
# No rows: the means of the (absent) covariates are 0, not NaN.
.C("S_coxfit2", 0L, 0L, 1L, double(0), integer(0), double(0), double(0), double(0),
   integer(0), double(1), 0., double(1), double(1), double(2), 0L, double(5), 1e-9, 1e-9,
   0.)[c(10, 14)]
# Person-years, expected survival and the block-diagonal kit.
.C("S_pyears2", 2L, 2L, 1L, c(3., 0.), c(1., 1.), 1L, 1L, 2L, double(0), c(1., 2.), double(1),
   double(2), double(2), double(1))
.C("S_pyears3", 0L, 2L, 1L, 0L, 2L, c(0., 10.), 0.1, c(1., 2., 8., 0.), c(5., 1.), 3L, 2L,
   c(0., 1., 4.), double(6), integer(6))
.C("S_survexp2", 3L, c(10L, 50L, 120L), c(2L, 1L, 2L), c(0L, 100L), c(0L, 1000L),
   as.single(c(0.001, 0.002, 0.003, 0.004)), 3L, rep(500L, 3), rep(420L, 2), rep(1L, 3),
   double(3), 1L, 0L, double(3))
.C("S_gchol", 3L, c(4., 2., 0., 2., 5., 0., 0., 0.), 1e-9)
.C("S_gchol_bds", 2L, c(2L, 1L), 4L, c(4., 1., 3., 5.), double(3), 1e-9)
.C("S_bdsmatrix_index2", 2L, c(2L, 2L), integer(6), integer(5))
# The penalised fits: the set-up call, and the iteration after a set-up.
yy <- as.double(c(0, 0, 0, 0, 1, 2, 3, 4, 1, 1, 0, 1))
X <- c(0.5, -1, 0.25, 2)
.C("S_agfit5_a", 4L, 1L, yy[1:11], X, double(4), rep(1., 4), 4L, as.integer(c(3:0, 3:0)),
   double(1), 0., double(1), double(1), 0L, 0L, 0L, 0L, 0L)
.C("S_agfit5_a", 4L, 1L, yy, X, double(4), rep(1., 4), 4L, as.integer(c(3:0, 3:1)),
   double(1), 0., double(1), double(1), 0L, 0L, 0L, 0L, 0L)
.C("S_agfit5_a", 4L, 1L, yy, X, double(4), rep(1., 4), 3L, as.integer(c(3:0, 3:0)),
   double(1), 0., double(1), double(1), 0L, 0L, 0L, 0L, 0L)
a <- .C("S_agfit5_a", 4L, 1L, yy, X, double(4), rep(1., 4), 4L, as.integer(c(3:0, 3:0)),
   double(1), 0., double(1), double(1), 0L, 0L, 0L, 0L, 0L)
.C("S_agfit5_b", 10L, 4L, 1L, 4L, 0.5, double(1), double(1), double(0), 0., 0L, 1e-9,
   1e-9, 0L, 0L, double(1), double(1))
.C("S_agfit5_c", 4L, 1L, 4L, 0L, double(3))
invisible(.C("S_agfit5_c", 4L, 1L, 4L, 0L, double(4)))
# The counting-process fit over sort indices: an index that names no row,
# and stratum ends that stop short of the last row.
.C("S_agfit3", 0L, 4L, 1L, double(4), tm, st, x, double(4), one, 1L, 4L, c(3L, 2L, 1L, 4L),
   0:3, double(1), 0., double(1), double(1), double(2), 0L, double(2 + 3 + 4), 1e-9, 1e-9,
   0.)[[1]]
.C("S_agfit3", 0L, 4L, 1L, double(4), tm, st, x, double(4), one, 1L, 3L, c(3L, 2L, 1L, 0L),
   0:3, double(1), 0., double(1), double(1), double(2), 0L, double(2 + 3 + 4), 1e-9, 1e-9,
   0.)[[1]]
# A negative case weight is refused: the fit below reported convergence
# (flag 1) at a log partial likelihood of +815.86, which no data can give,
# and the Kaplan-Meier curve rose above 1.
.C("S_coxfit2", 5L, 4L, 1L, tm, st, x, double(4), c(-1., 1., 1., 1.), integer(4), double(1),
   0., double(1), double(1), double(2), 0L, double(13), 1e-9, 1e-9, 0.)[[14]]
.C("S_survfit2", 4L, c(tm, as.double(st)), 0., c(1., -1., 1., 1.), integer(4), 1L, 1L,
   double(4), double(4), double(4), double(4), 0L)[[9]]
# A zero weight is a row that counts for nothing, even an event alone in its
# risk set (the last row here; it gave 0 x log(0), NaN throughout).  By hand,
# with u = exp(b): the log partial likelihood b - log(2u + 1) - log(1 + u)
# has its maximum at 2u^2 = 1, b = -log(2)/2; the null model has risk sets
# of weight 3 and 2: -log(6), and residuals 1 - 1/3, 1 - 5/6, -5/6 and
# 1 - 5/6 (no hazard is added at the last time).
w0 <- c(1., 1., 1., 0.)
f <- .C("S_coxfit2", 20L, 4L, 1L, tm, st, x, double(4), w0, integer(4), double(1), 0.,
   double(1), double(1), double(2), 0L, double(13), 1e-9, 1e-9, 0.)
c(abs(f[[11]] + log(2)/2) < 1e-6, f[[15]])
abs(f[[14]][2] - (-log(2)/2 - log(sqrt(2) + 1) - log(1 + 1/sqrt(2)))) < 1e-12
z <- .C("S_coxfit_null", 4L, 0L, tm, st, one, w0, integer(4), double(1), double(4))
c(near(z[[8]], -log(6)), near(z[[9]], c(2/3, 1/6, -5/6, 1/6)))
a <- .C("S_agfit_null", 4L, 0L, double(4), tm, st, double(4), w0, integer(4), double(1))
near(a[[9]], -log(6))
# An interval that starts at or after its stop time is never at risk, not
# even at its own event: the fits refuse it (an event row with start = stop
# alone in its stratum gave a log partial likelihood of log 0).
.C("S_agfit2", 5L, 4L, 1L, c(0., 0., 2., 0.), tm, st, x, double(4), one, integer(4),
   double(1), 0., double(1), double(1), double(2), 0L, double(2 + 3 + 4), integer(4), 1e-9,
   1e-9, 0.)[[1]]
.C("S_agfit_null", 4L, 0L, c(0., 0., 0., 5.), tm, st, double(4), one, integer(4), double(1))
# A negative count is refused too.
.C("S_coxfit_null", -2L, 0L, tm, st, one, one, integer(4), double(1), double(4))
xc <- c(1.2, 2.3, 0.7, 3.1, 1.9)
ml <- function(nrow, nparm = 3L, vcv = single(9))
  .Fortran("mlesss", ivec = as.integer(c(0, 2, 1, 0, 3, 0, 0, 1, 200, 0, -1, -1)),
    rvec = as.single(c(0, 10, 0)), nrow, nparm, as.single(cbind(1, xc)), as.single(xc),
    as.single(c(rep(1, 5), rep(1, 5), rep(0, 5))), as.single(0), as.single(0),
    as.integer(c(0, 0, 0)), as.single(rep(0.01, 3)), double(3 * (5 + 5 * 3 + 12) + 6),
    integer(2 * 3 + 7), theta = as.single(c(1, 0.5, 1)), fsder = single(3), vcv = vcv,
    r = single(9), res = single(5), fvdev = single(20))$ivec[11]
ml(5000L)
ml(5L, 4L)
ml(5L, vcv = single(4))
ml(5L)
.Fortran("sphibf", v = c(-1., 0., 1.), 30L, 1L)$v
.Fortran("mllike", as.integer(c(0, 2, 1, 0, 3, 0, 0, 1, 200, 0, -1, -1)), as.single(c(0, 10, 0)),
   5L, 3L, as.single(cbind(1, xc)), as.single(cbind(1, xc)), as.single(xc), as.single(xc),
   as.single(c(rep(1, 10), rep(0, 5))), as.single(0), as.single(0), as.single(0),
   integer(3), as.single(rep(0.01, 3)), double(3 * (5 + 5 * 3 + 12) + 6), integer(13),
   as.single(c(1, 0.5, 1, 1, 0.4)), 2L, single(3), single(9), single(9), single(5),
   single(20))[[17]]
.Fortran("sortr", as.single(c(3, 1, 2)), 5L, integer(5))
.Fortran("sortd", c(3., 1., 2.), -2L, c(1L, 7L))
.Fortran("fpfail", as.single(c(1, 2)), as.single(c(1, 1)), 3L)
.Fortran("points", as.single(1:3), as.single(1:3), as.single(c(0.1, 0.2, 0.3)),
   as.single(c(0, 0, 0)), 1L, 3L, single(3), single(2), single(3), 0L)
.Fortran("cdfest", as.single(c(1, 2)), 1L, as.single(c(1, 1)), as.single(c(1, 1)), as.single(0),
   0L, as.single(0), 2L, 0L, double(6), single(19), integer(13), 1L, 100L, as.single(1e-6),
   5L, single(3), single(3), single(3), single(2), 0L, single(1), 0L, 0L)
# Calls of the right sizes pass the checks and give the values worked out by
# hand in each comment.
# Person-years at a zero rate: the expected survival time is the follow-up
# itself (3), all in the one output cell.
p <- .C("S_pyears1", 1L, 2L, 1L, c(3., 0.), 1., 1L, 0L, 2L, c(0., 10.), c(0., 0.), 5., 1L, 1L,
        1L, double(0), 0L, 1., double(1), double(1), double(1), double(1), double(1))
c(p[[18]], p[[19]], p[[21]])
# Expected survival by group: subject 2 (group 2, age 0) followed for 1
# unit at rate 0.1 gives exp(-0.1) in its second interval; subject 1 (age 8)
# is followed through all three intervals of group 1.
p3 <- .C("S_pyears3", 0L, 2L, 1L, 0L, 2L, c(0., 10.), c(0.1, 0.2), c(1., 2., 8., 0.),
         c(5., 1.), 3L, 2L, c(0., 1., 4.), double(6), integer(6))
near(p3[[13]][5], exp(-0.1))
p3[[14]]
# Survival against a daily rate table: age at entry 80 days, so 10 days at
# the first rate; times 10, 50, 120 days.
r1 <- as.single(0.001); r2 <- as.single(0.002)
e <- .C("S_survexp2", 3L, c(10L, 50L, 120L), c(2L, 1L, 2L), c(0L, 100L), c(0L, 1000L),
        as.single(c(0.001, 0.002, 0.003, 0.004)), 3L, rep(500L, 3), rep(420L, 3), rep(1L, 3),
        double(3), 1L, 0L, double(3))[[14]]
all(abs(e - exp(-c(10 * r1, 20 * r1 + 30 * r2, 20 * r1 + 100 * r2))) < 1e-7)
# Counting-process curve at times 1 and 3: three at risk at 1 with one
# event (2/3), one at risk at 3 with its event (0).
f3 <- .C("S_survfit3", 3L, c(0., 0., 0., 1., 2., 3., 1., 0., 1.), rep(1., 3), integer(3), 1L,
         1L, 1L, 2., c(1., 3.), double(2), double(2), double(2), double(2), double(2),
         double(2))
near(f3[[11]], c(2/3, 0))
f3[[13]]
# Requested times 0.5 and 2 against points 1, 2, 3: before the first point
# (point 1, flag 1), then exactly at point 2 (flag 2).
i2 <- .C("S_survindex2", 3L, c(1., 2., 3.), rep(1L, 3), 2L, c(0.5, 2.), 1L, integer(2),
         integer(2))
c(i2[[7]], i2[[8]])
# No deaths give 1 and 1; one death inverts the risk sum and squares it.
s4 <- .C("S_survfit4", 2L, c(0L, 1L), c(5., 4.), c(1., 1.))
near(c(s4[[3]], s4[[4]]), c(1, 1/4, 1, 1/16))
# Schoenfeld residuals of x = 1, 0, 1 with events at 1, 2, 3 and unit risk:
# x minus the risk-set mean, 1 - 2/3, 0 - 1/2, 1 - 1.
sch <- .C("S_coxscho", 3L, 1L, c(0., 0., 0., 1., 2., 3., 1., 1., 1.), c(1., 0., 1.), rep(1., 3),
          c(0L, 0L, 1L), 0L, double(3))[[4]]
near(sch, c(1/3, -1/2, 0))
# The Gaussian log density at z = 0 with sigma 1: -log(2 pi) / 2.
g <- .C("S_survreg_g", 1L, c(0., 1.), 2L, 0., 0., double(6), 6L, 3L)[[6]]
near(g[1], -log(2 * pi) / 2)
cat("after\n")
