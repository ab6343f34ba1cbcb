# Union, intersection, window and lag of series: the cases worked by hand.
isr <- function(t, tol = 1e-6) unlist(.C("S_is_rts", length(t), as.double(t), step = double(1),
  freq = double(1), as.double(tol))[c("step", "freq")])
isr(c(1, 2, 3, 4))
isr(c(0, 0.25, 0.5, 0.75))
isr(c(0, 1, 3))
isr(5)
isr(c(0, 0.4, 0.8))
# the times of a regular series: calendar stepping puts the 13th month exactly at 1991
tm <- .C("S_time_rts", as.integer(13), as.double(c(1990, 1/12, 12)), t = double(13))$t
c(tm[13] == 1991, tm[1] == 1990, all(tm[2:12] == 1990 + (1:11) / 12))
.C("S_time_rts", as.integer(4), as.double(c(10, 2, 0.5)), t = double(4))$t
# window of start 1, step 1, 10 values from 3 to 5.5: time 3, indices 3 to 6
win <- function(n, from, to, tpar) .C("S_window_rts", as.integer(n), as.double(from), as.double(to),
  tp = as.double(tpar), as.double(1e-6))$tp
win(10, 3, 5.5, c(1, 1, 1))
win(10, 3, 50, c(1, 1, 1))
win(10, 11, 12, c(1, 1, 1))
win(24, 1991.25, 1991.5, c(1990, 1/12, 12))
# intersection of irregular series
tsi <- function(lens, t, tol = 0.01) {
  r <- .C("S_ts_intersect", n = length(lens), as.integer(lens), index = integer(length(lens) * min(lens)),
    t = as.double(t), step = double(1), freq = double(1), as.double(tol))
  list(n = r$n, index = matrix(r$index[seq(length = length(lens) * r$n)], length(lens)),
    times = r$t[seq(length = r$n)], step = r$step, freq = r$freq)
}
tsi(c(3, 3), c(1, 2, 3, 2, 3, 4))
r <- tsi(c(4, 3, 5), c(1, 2.005, 3, 5, 2, 3, 5.001, 0, 2, 3.004, 4, 5))
r$n; r$index; r$times; c(r$step, r$freq)
tsi(c(2, 2), c(1, 2, 5, 6))$n
tsi(c(2, 0), c(1, 2))
# union of irregular series
tsu <- function(ends, t, tol = 0.01) {
  r <- .C("S_ts_union", n = length(ends), as.integer(ends), index = integer(max(ends)),
    t = as.double(t), step = double(1), freq = double(1), as.double(tol), NAOK = T)
  list(n = r$n, index = r$index, times = r$t[seq(length = r$n)], step = r$step, freq = r$freq)
}
tsu(c(2, 4), c(1, 3, 2, 3))
r <- tsu(c(3, 5), c(1, NA, 4, 2, 3))
r$n; r$index; r$times
# regular series: monthly and quarterly
rti <- .C("S_rts_intersect", n = as.integer(2), as.integer(c(24, 6)), index = integer(12),
  tp = as.double(c(1990, 1/12, 12, 1990.5, 0.25, 4)), t = double(6), as.double(1e-6))
rti$n; matrix(rti$index, 2); rti$t; rti$tp[1:3] - c(1990.5, 0.25, 4)
rtu <- .C("S_rts_union", n = as.integer(2), as.integer(c(3, 5)), index = integer(5),
  t = double(5), tp = as.double(c(1, 1, 1, 2.5, 1, 1)), as.double(1e-6))
rtu$n; rtu$index; rtu$t[1:rtu$n]; rtu$tp[1:3]
# integer time stamps
cti <- .C("S_cts_intersect", n = as.integer(2), as.integer(c(4, 3)), index = integer(6),
  t = as.integer(c(1, 3, 5, 7, 3, 4, 7)))
cti$n; matrix(cti$index[1:4], 2); cti$t[1:2]
ctu <- .C("S_cts_union", n = as.integer(2), as.integer(c(3, 6)), index = integer(6),
  t = as.integer(c(1, 3, 5, 2, 3, NA)), NAOK = T)
ctu$n; ctu$index; ctu$t[1:ctu$n]
# lags copy raw words: doubles and integers alike
lag <- function(x, lags, fill) .C("S_timeser_lag", x, length(x), as.integer(1), as.integer(lags),
  length(lags), out = rep(fill, length(x) * length(lags)))$out
lag(as.double(c(10, 20, 30)), c(1, -1), -1.5)
lag(as.integer(c(10, 20, 30)), c(2, 0), as.integer(0))
