# seq at the edges of its arguments: an infinite step leaves the start alone,
# a step of the wrong sign (infinite too) or 0 is refused, missing or
# infinite ends are refused instead of failing inside the function, and a
# fractional length is rounded up so the sequence still spans both ends;
# counts of repetitions beyond any vector are named as asked (2^63 here).
seq(1, 10, Inf)
seq(1, 1, Inf)
seq(5, 1, -Inf)
seq(1, 10, -Inf)
seq(1, 1, 0)
seq(1, 10, 0)
seq(1, NA, 1)
seq(NA, 1, 1)
seq(1, 10, NA)
seq(1, Inf, 1)
seq(-Inf, 1, 1)
seq(1, 2, length.out = 2.5)
seq(1, 2, length.out = NA)
seq(1, 2, length.out = -1)
seq(1, 2, length.out = 0)
rep(1:3, length.out = NA)
rep(1:3, length.out = -2)
rep(1:3, length.out = 7)
rep(1:2, c(2^62, 2^62))
