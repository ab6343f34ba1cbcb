#!/usr/bin/python3
# Writes fft.S and fft.Sout: fft of x_j = sin(j) + i cos(2j), j = 1..n, at
# lengths up to 1000 (primes, powers of two, mixed radices) checked against
# NumPy's FFT (black box) at a few frequencies, to 1e-12 relative; and the
# inverse transform against NumPy's n * ifft; a matrix against NumPy's fft2.  Run with Debian's /usr/bin/python3.
import numpy as np

lines, out = [], []
for n in [1, 2, 3, 7, 12, 16, 97, 100, 101, 360, 512, 997, 1000]:
    j = np.arange(1, n + 1)
    x = np.sin(j) + 1j * np.cos(2 * j)
    for inverse in (False, True):
        X = n * np.fft.ifft(x) if inverse else np.fft.fft(x)
        ks = sorted(set([0, 1 % n, n // 3, n // 2, n - 1]))
        re = ", ".join(repr(float(X[k].real)) for k in ks)
        im = ", ".join(repr(float(X[k].imag)) for k in ks)
        idx = ", ".join(str(k + 1) for k in ks)
        lines.append("n <- %d" % n)
        lines.append("x <- sin(1:n) + cos(2 * (1:n)) * 1i")
        lines.append("z <- fft(x%s)" % (", inverse = T" if inverse else ""))
        lines.append("ref <- c(%s) + c(%s) * 1i" % (re, im))
        lines.append("max(abs(z[c(%s)] - ref)) / max(abs(ref)) < 1e-12" % idx)
        out.append("[1] TRUE")
# A 3 by 4 matrix is transformed along both dimensions (NumPy's fft2).
M = np.arange(1, 13).reshape(4, 3).T
F = np.fft.fft2(M).flatten(order="F")
lines.append("m <- 1:12")
lines.append("dim(m) <- c(3, 4)")
lines.append("z <- fft(m)")
lines.append("dim(z)")
out.append("[1] 3 4")
lines.append("ref <- c(%s) + c(%s) * 1i" % (", ".join(repr(float(v.real)) for v in F),
                                             ", ".join(repr(float(v.imag)) for v in F)))
lines.append("max(abs(z - ref)) / max(abs(ref)) < 1e-12")
out.append("[1] TRUE")
with open("fft.S", "w") as f:
    f.write("\n".join(lines) + "\n")
with open("fft.Sout", "w") as f:
    f.write("\n".join(out) + "\n")
