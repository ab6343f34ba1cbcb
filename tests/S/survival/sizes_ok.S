# Calls of the right sizes pass the length checks and give the values worked
# out by hand in each comment.
near <- function(a, b) length(a) == length(b) && all(abs(a - b) < 1e-12)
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
