# Location M-estimates; roots checked against an independent bracketing root finder
# (Huber k = 1.345: 2.4425 exactly; bisquare k = 4.685 on 0.5, 1, 1.5, 2.5, 3:
# 1.6859545745875, the only sign change between 1 and 5).
addr <- function(name) .C("S_get_entry", name, a = integer(1))$a
locm <- function(x, w, psi, k, maxit = 50, ftol = 1e-12, xtol = 1e-12)
  .C("S_location_m", as.integer(length(x)), as.double(x), as.double(w), as.integer(addr(psi)),
    as.double(k), as.double(ftol), as.double(xtol), as.integer(maxit), loc = double(1),
    f = double(1), step = double(1), counts = integer(2), as.double(1e-15))
r <- locm(3, 1, "S_huber_loc", 1.345)
abs(r$loc - 3) < 1e-9
r$counts[2] > 0
# the trial points 0.2, -0.4, 0.8, -1.6 keep f at 1.345; 3.2 changes the sign: 6 evaluations
r2 <- locm(3, 1, "S_huber_loc", 1.345, maxit = 6)
c(r2$loc, r2$counts)
x <- c(1, 2, 3, 10, -4); w <- c(1, 1, 2, 1, 0.5)
abs(locm(x, w, "S_huber_loc", 1.345)$loc - 2.4425) < 1e-9
abs(locm(c(0.5, 1, 1.5, 2.5, 3), rep(1, 5), "S_bisq_loc", 4.685)$loc - 1.6859545745875) < 1e-9
# no observations: location 0, step -99, counts 1 and 0
r0 <- locm(numeric(0), numeric(0), "S_huber_loc", 1.345)
c(r0$loc, r0$f, r0$step, r0$counts)
# symmetric data: f(0) is 0
locm(c(-2, -1, 1, 2), rep(1, 4), "S_huber_loc", 1.345)$step
# maxit 1 means 2 evaluations: the better of 0 and 0.2
c(locm(3, 1, "S_huber_loc", 1.345, maxit = 1)$counts)
# a score function of the user's own from a loaded library: psi(x) = x gives
# the weighted mean, 17/5.5
z <- dyn.load("../../fixtures/libfixffi.so")
abs(locm(x, w, "fixpsi_mean", 0)$loc - 17/5.5) < 1e-9
# an address that is no routine the load table holds is refused, never called
.C("S_location_m", 1L, 3.0, 1.0, as.integer(addr("S_huber_loc") + 1), 1.345, 1e-12, 1e-12, 50L,
  double(1), double(1), double(1), integer(2), 1e-15)
