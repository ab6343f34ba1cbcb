# Tapers, demodulation and recursive filters: closed forms worked by hand.
near <- function(a, b, tol) max(abs(a - b)) < tol
tap <- function(x, p) .Fortran("taper8", x = as.double(x), length(x), as.double(p), u1 = double(1),
  u2 = double(1), u4 = double(1))
# p = 1 tapers the whole series: 5 points at each end of 10, u1 about 0.5
r <- tap(rep(1, 10), 1)
c(near(r$x[1:5], 0.5 - 0.5 * cos(pi * ((1:5) - 0.5) / 5), 1e-6), all(r$x[10:6] == r$x[1:5]))
c(near(r$u1, 0.5, 1e-6), near(r$u2, mean(r$x^2), 1e-15), near(r$u4, mean(r$x^4), 1e-15))
# p = 0.2 on 20 points: mtap = 2, the middle 16 untouched
r <- tap(1:20, 0.2)
c(all(r$x[3:18] == 3:18), near(r$x[c(1, 2, 19, 20)], c(1, 2, 19, 20) * (0.5 - 0.5 * cos(pi * c(0.5, 1.5, 1.5, 0.5) / 2)), 1e-5))
# (the tolerance allows for the single-precision value of pi)
# too small a proportion (p n + 0.5 < 2) and p outside (0, 1] change nothing
unlist(tap(1:3, 0.4)[c("x", "u1", "u2", "u4")])
unlist(tap(1:3, 1.5)[c("x", "u1", "u2", "u4")])
# mean and linear trend
dt <- function(x, flag) .Fortran("detrnd8", x = as.double(x), length(x), as.integer(flag))$x
dt(c(1, 2, 6), 0)
near(dt(c(1, 3, 5, 7) + c(0.5, -0.5, -0.5, 0.5), 1), c(0.5, -0.5, -0.5, 0.5), 1e-14)
dt(4, 1)
# demodulation at frequency f, time counted from 0
r <- .Fortran("demod8", as.double(c(1, 2, 3)), as.integer(3), as.double(0.5), re = double(3), im = double(3))
c(near(r$re, 2 * cos(0.5 * 0:2) * 1:3, 1e-15), near(r$im, -2 * sin(0.5 * 0:2) * 1:3, 1e-15))
# low-pass filter: k = 0 leaves the series; k = 2 by the closed-form weights
lp <- function(x, f, k) .Fortran("lopass8", x = as.double(x), length(x), as.double(f), as.integer(k),
  w = double(2 * k + 1))[c("x", "w")]
unlist(lp(c(4, 5, 6), 0.3, 0))
r <- lp(c(1, 4, 2, 8, 5, 7, 3), 0.6, 2)
j <- 1:2
h <- 0.6 / pi * sin(0.6 * j) / (0.6 * j) * sin(j * 2 * pi / 5) / (j * 2 * pi / 5)
w <- c(rev(h), 0.6 / pi, h) / (0.6 / pi + 2 * sum(h))
c(near(r$w, w, 1e-7), near(sum(r$w), 1, 1e-15))
c(is.na(r$x[c(1, 2, 6, 7)]), near(r$x[3:5], c(sum(w * c(1, 4, 2, 8, 5)), sum(w * c(4, 2, 8, 5, 7)), sum(w * c(2, 8, 5, 7, 3))), 1e-7))
# polar form
r <- .Fortran("polar8", re = as.double(c(0, -1, 3, NA)), im = as.double(c(0, 0, 4, 1)), as.integer(4), NAOK = T)
c(r$re[1:3] == c(0, 1, 5), r$im[1:2] == c(0, pi), near(r$im[3], atan(4 / 3), 1e-15), is.na(r$re[4]), is.na(r$im[4]))
# complex demodulation of a cosine at the demodulation frequency: amplitude 1, phase 0
x <- cos(0.8 * (0:199)) + 3
r <- .Fortran("demod18", x = as.double(x), as.integer(200), as.double(0.8), as.double(0.2), as.integer(21),
  w = double(21), amp = double(200), phase = double(200))
c(sum(is.na(r$amp)), is.na(r$amp[c(1:10, 191:200)]), near(r$x, x - mean(x), 1e-12))
c(near(r$amp[30:170], 1, 0.02), near(r$phase[30:170], 0, 0.02), near(sum(r$w), 1, 1e-14))
# recursive filter: running sum from init 0; an AR(2) started from two values
rf <- function(x, coef, init) .Fortran("recfil8", as.double(x), as.double(coef), as.double(init),
  length(x), length(coef), y = double(length(x)))$y
rf(1:5, 1, 0)
rf(c(1, 0, 0, 0), c(0.5, 0.25), c(2, 4))
.Fortran("recfil8", as.double(c(1, 2)), 9.0, 9.0, as.integer(2), as.integer(0), y = double(2))$y
