# GR-Z routines that S code calls by name, with values worked out by hand.
r <- .C("zuintz_", lo = as.single(0.13), hi = as.single(0.87), n = 5:5, step = single(1))
as.double(r$lo)
as.double(r$hi)
r$n
round(as.double(r$step), 6)
r8 <- .C("zuintz8_", lo = 0.13, hi = 0.87, n = 5:5, step = double(1))
c(r8$lo, r8$hi, r8$n, r8$step)
h <- .C("hhdonz_", rep(as.single(3), 10), 10:10, nclass = 0:0, extra = as.single(-7))
h$nclass
as.double(h$extra)
b <- .C("hhbrkz_", as.single(1:5), 5:5, 5:5, nb = 0:0, breaks = single(20))
b$nb
as.double(b$breaks[1:b$nb])
