# Allowed transform lengths far from a given length, and the factoring of
# lengths with a prime factor above 23, against fftchk_oracle.py (the
# factoring rules written out step by step).  The nearest allowed lengths to
# 10^9 + 7 are about 2·10^5 away; each candidate is answered in a few steps.
fac <- function(n) unlist(.Fortran("fftfac", as.integer(n), m = integer(1), kt = integer(1),
  nfac = integer(11), ierr = integer(1))[c("ierr", "m", "kt")])
for (n in c(29 * 29, 4 * 3 * 29, 16 * 5 * 7 * 31, 3 * 5 * 7 * 11 * 13 * 23 * 47, 2 * 10007))
  print(fac(n))
chk <- function(n) unlist(.Fortran("fftchk", as.integer(n), lo = integer(1), hi = integer(1))[2:3])
chk(999983)
chk(1000003)
chk(1000000007)
chk(2^30 + 1)
