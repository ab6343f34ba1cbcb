# Writes fft.S: the transcript with numpy.fft.fft values embedded.
import numpy as np
def fmt(v): return "c(" + ", ".join(repr(float(a)) for a in v) + ")"
def data(n):
    t = np.arange(1, n+1)
    return np.sin(0.7*t) + 0.3*np.cos(2.1*t), np.cos(1.3*t)
out = []
out.append("""# Mixed-radix FFT: factoring, allowed lengths, and transforms against
# numpy.fft.fft (ISN -1, unscaled) on the same data; forward then backward
# gives N times the input.  The tolerance allows for the single-precision
# angle constants.
fac <- function(n) .Fortran("fftfac", as.integer(n), m = integer(1), kt = integer(1),
  nfac = integer(11), ierr = integer(1))
show.fac <- function(n) { r <- fac(n); if (r$ierr == 0) c(r$kt, r$nfac[seq(length = r$m)]) else -r$ierr }
for (n in c(1, 12, 64, 512, 2048, 420, 289 * 17, 210, 2310, 29, 97, 841, 2^30)) print(show.fac(n))
chk <- function(n) unlist(.Fortran("fftchk", as.integer(n), lo = integer(1), hi = integer(1))[2:3])
chk(210); chk(97); chk(2310); chk(64); chk(1); chk(2)
chk(0)
fft8 <- function(re, im, isn, nspan = length(re), n = nspan, ntot = length(re) / abs(isn)) {
  r <- fac(n)
  .Fortran("fftmix8", re = as.double(re), im = as.double(im), as.integer(ntot), as.integer(n),
    as.integer(nspan), as.integer(isn), r$m, r$kt, r$nfac)[1:2]
}
dat <- function(n) { t <- 1:n; list(re = sin(0.7 * t) + 0.3 * cos(2.1 * t), im = cos(1.3 * t)) }
near <- function(a, b, tol) max(abs(a - b)) < tol
""")
for n in [12, 92, 209, 225, 360]:
    re, im = data(n)
    z = np.fft.fft(re + 1j*im)
    out.append(f"d <- dat({n}); z <- fft8(d$re, d$im, -1)\n")
    out.append(f"c(near(z$re, {fmt(z.real)}, 1e-6 * {n}), near(z$im, {fmt(z.imag)}, 1e-6 * {n}))\n")
out.append("""# forward then backward: N times the input, for lengths with every kind of factor
for (n in c(2, 3, 5, 7, 48, 92, 209, 225, 4913, 2048, 3^7, 16 * 9 * 25, 11 * 19 * 4)) {
  d <- dat(n)
  z <- fft8(d$re, d$im, -1)
  b <- fft8(z$re, z$im, 1)
  print(c(n, near(b$re, n * d$re, 1e-6 * n), near(b$im, n * d$im, 1e-6 * n)))
}
""")
# two-dimensional 6 x 10 array: transform both dimensions
n1, n2 = 6, 10
re, im = data(n1*n2)
A = (re + 1j*im).reshape((n2, n1)).T  # column order
Z = np.fft.fft2(A)
zf = Z.T.reshape(-1)
out.append(f"""# a 6 x 10 array (column order): first dimension NSPAN 6, second NSPAN 60
d <- dat(60)
z <- fft8(d$re, d$im, -1, nspan = 6)
z <- fft8(z$re, z$im, -1, nspan = 60, n = 10)
c(near(z$re, {fmt(zf.real)}, 1e-4), near(z$im, {fmt(zf.imag)}, 1e-4))
""")
re, im = data(12); z = np.fft.fft(re+1j*im)
open("fft.S","w").write("".join(out))
print(fmt(z.real)); print(fmt(z.imag))
