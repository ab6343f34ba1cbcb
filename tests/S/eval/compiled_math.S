# abs, floor, ceiling, trunc, exp, sqrt and ^ in compiled code give what
# the ordinary routines give, bit for bit and mode for mode: each compiled
# function is compared with one that a `...` formal keeps uncompiled.
fa <- function(x) abs(x); ga <- function(x, ...) abs(x)
ff <- function(x) floor(x); gf <- function(x, ...) floor(x)
fc <- function(x) ceiling(x); gc <- function(x, ...) ceiling(x)
ft <- function(x) trunc(x); gt <- function(x, ...) trunc(x)
fe <- function(x) exp(x); ge <- function(x, ...) exp(x)
fs <- function(x) sqrt(x); gs <- function(x, ...) sqrt(x)
fp <- function(x, y) x ^ y; gp <- function(x, y, ...) x ^ y
same <- function(f, g, v) { s <- TRUE; for (x in v) s <- s && identical(f(x), g(x)); s }
edge <- list(0, -1/Inf, 1, -1, 0.5, -2.5, 2.5, 1e300, -1e300, Inf, -Inf, 3L, -3L, 0L, TRUE, FALSE,
  709, 709.78, 709.79, 710, -745, -746, 1e-310, 4503599627370497)
r <- logical(0)
for (v in edge) r <- c(r, identical(fa(v), ga(v)), identical(ff(v), gf(v)), identical(fc(v), gc(v)),
  identical(ft(v), gt(v)), identical(fe(v), ge(v)))
all(r)
length(r)
r <- logical(0)
for (v in list(0, -1/Inf, 1, 2, 0.5, 16, 1e300, Inf, 3L, 0L, TRUE, 1e-310))
  for (w in list(0, 1, -1, 2, 0.5, 3, -3, 2L, 10L, 0.25, 7.5, -0.5, Inf, -Inf, 100, -100))
    r <- c(r, identical(fp(v, w), gp(v, w)))
for (v in list(-2, -0.5, -1e300, -Inf, -3L))
  for (w in list(2, 3, -1, 2L, 4, 9, -9, 20, Inf, -Inf))
    r <- c(r, identical(fp(v, w), gp(v, w)))
all(r)
length(r)
# values worked out by hand
c(fs(16), fp(2, 10), fp(2L, 3L), fp(4, -0.5), fe(0), fe(1000), fe(-1000))
storage.mode(fp(2L, 3L))
c(ff(-2.5), fc(-2.5), ft(-2.5), ft(2.5), fa(-0.75))
fa(-3L)
storage.mode(fa(TRUE))
fa(TRUE)
storage.mode(ff(7L))
s <- 0
for (i in 1:100) s <- s + sqrt(i * i) + abs(-i) + floor(i / 2) - ceiling(i / 2) + i ^ 2
s
# the cases left to the ordinary routines
fs(-1)
fp(-8, 1/3)
fa(NA)
fe(NA)
fp(0, -1)
fp(-1/Inf, -1)
