# Writes pgram.S: the transcript with the NumPy values of the formulas embedded.
import numpy as np
def fmt(v): return "c(" + ", ".join(repr(float(a)) for a in v) + ")"
def smooth(x, K):
    n, M = len(x), len(K); c = M//2 + 1
    return np.array([sum(K[m]*x[(t + c - 1 - m) % n] for m in range(M)) for t in range(n)])
def taper(x, n, p):
    x = x.copy(); m = int(n*p + 0.5)
    for i in range(1, m+1):
        f = 0.5*(1 - np.cos(np.pi*(i-0.5)/m)); x[i-1] *= f; x[n-i] *= f
    return x
def pgram(X, n, npad, K, u, dt):
    nser = X.shape[1]; nf = npad//2 + 1
    Z = []
    for i in range(nser):
        x = X[:npad, i].copy()
        if u > 0: x[:n] = taper(x[:n], n, u)
        Z.append(np.fft.fft(x)/np.sqrt(npad))
    S = np.zeros((nf+1, nser, nser)); S[:] = np.nan
    for i in range(nser): S[:nf, i, i] = smooth(np.abs(Z[i])**2, K)[:nf]
    dfreq = 0.5/((nf-1)*dt)
    for w in range(nser):
        for j in range(w+1, nser):
            co = smooth((Z[w].real*Z[j].real + Z[w].imag*Z[j].imag), K)[:nf]
            qu = smooth((Z[w].real*Z[j].imag - Z[w].imag*Z[j].real), K)[:nf]
            coh = (co**2 + qu**2)/(S[:nf, w, w]*S[:nf, j, j]); ph = np.arctan2(-qu, co)
            S[:nf, w, j] = coh; S[:nf, j, w] = ph
            S[nf, w, j] = np.sum(-2*np.log(1-coh)*dfreq) if np.all(coh < 1) else np.nan
    for i in range(nser): S[:nf, i, i] = 10*np.log10(dt*S[:nf, i, i]) + 10*np.log10(npad/n)
    M = len(K); c = (M+1)//2
    df = 2*(1-1.25*u)**2/((1-1.453125*u)*np.sum(K**2))*n/npad
    bw = dfreq*np.sqrt(np.sum(((np.arange(1, M+1)-c)**2 + 1/12)*K))
    return S, np.arange(nf)*dfreq, df, bw
out = ["""# Periodogram and smoothed cross-spectra (pgram8_), the convolution filter,
# Daniell kernels and the taper.  Expected values: hand-worked small cases and
# NumPy computations of the same formulas (numpy.fft.fft for the transforms).
near <- function(a, b, tol) max(abs(a - b)) < tol
cvm <- function(x, k, sides, ends, y = double(length(x))) .Fortran("cvm8", as.double(x), as.double(k),
  length(x), length(k), as.integer(sides), as.integer(ends), y = as.double(y))$y
cvm(c(1, 0, 0, 0), c(0.25, 0.5, 0.25), 2, 1)
cvm(c(1, 2, 3, 4, 5), c(0.5, 0.3, 0.2), 1, 1)
cvm(c(1, 2, 3, 4, 5), c(0.5, 0.3, 0.2), 1, 2)
cvm(c(1, 2, 3, 4, 5), c(0.5, 0.3, 0.2), 1, 0, y = rep(-1, 5))
cvm(c(1, 2, 3, 4, 5), c(0.25, 0.25, 0.25, 0.25), 2, 2)
dan <- function(spans, len) .Fortran("daniell8", as.integer(spans), length(spans), k = double(len),
  as.integer(len), double(max(spans)), double(len))$k
dan(3, 5)
dan(4, 5)
dan(c(3, 3), 7)
dan(c(3, 5), 9) * 32
tp <- function(x, p) .Fortran("spectaper8", x = as.double(x), length(x), as.integer(0), as.double(p))$x
x <- tp(rep(1, 100), 0.1)
c(sum(x < 1), all(x[11:90] == 1), near(x[1:10], 0.5 * (1 - cos(pi * ((1:10) - 0.5) / 10)), 1e-15))
near(tp(1:5, 0.5), (1:5) * (0.5 * (1 - cos(pi * c(0.5, 1.5, 2.5, 1.5, 0.5) / 3)))^c(1, 1, 2, 1, 1), 1e-15)
all(tp(1:5, 0) == 1:5)
pg <- function(x, n, npad, k, taper, dt) {
  x <- as.matrix(x); nser <- ncol(x); nf <- npad %/% 2 + 1
  .Fortran("pgram8", as.double(x), nrow(x), as.integer(n), as.integer(npad), as.integer(nser),
    as.double(k), length(k), as.double(taper), spec = double((nf + 1) * nser * nser), as.double(dt),
    xr = double(npad * nser), xi = double(npad * nser), freq = double(npad), double(npad),
    df = double(1), bw = double(1), ierr = integer(1))
}
"""]
t = np.arange(1, 61)
x1 = np.sin(0.7*t) + 0.5*np.cos(0.2*t**1.1)
x2 = 0.6*np.roll(x1, 2) + 0.4*np.cos(1.9*t)
out.append(f"x1 <- {fmt(x1)}\nx2 <- {fmt(x2)}\n")
# case 1: one series, one weight, N = NPAD
S, f, df, bw = pgram(x1.reshape(-1,1), 60, 60, np.array([1.0]), 0.0, 1.0)
out.append(f"""# one series, one weight, N = NPAD: the raw periodogram in decibels, DF 2
r <- pg(x1, 60, 60, 1, 0, 1)
c(r$ierr, r$df, near(r$bw, {bw!r}, 1e-14))
near(r$spec[1:31], {fmt(S[:31,0,0])}, 1e-4)
near(r$freq[1:31], (0:30) / 60, 1e-15)
""")
# case 2: two series padded 60 -> 64, taper 0.1, Daniell (3, 3), deltat 0.25
K = np.convolve([0.25,0.5,0.25],[0.25,0.5,0.25])
X = np.zeros((64, 2)); X[:60,0] = x1; X[:60,1] = x2
S, f, df, bw = pgram(X, 60, 64, K, 0.1, 0.25)
nf = 33
out.append(f"""# two series padded to 64, taper 0.1, kernel Daniell(3, 3), DELTAT 0.25
k <- dan(c(3, 3), 5)
r <- pg(rbind(cbind(x1, x2), matrix(0, 4, 2)), 60, 64, k, 0.1, 0.25)
s <- array(r$spec, c(34, 2, 2))
c(near(r$df, {df!r}, 1e-12), near(r$bw, {bw!r}, 1e-12), near(r$freq[1:33], {fmt(f)}, 1e-14))
near(s[1:33, 1, 1], {fmt(S[:nf,0,0])}, 1e-4)
near(s[1:33, 2, 2], {fmt(S[:nf,1,1])}, 1e-4)
near(s[1:33, 1, 2], {fmt(S[:nf,0,1])}, 1e-5)
near(s[1:33, 2, 1], {fmt(S[:nf,1,0])}, 1e-4)
near(s[34, 1, 2], {S[nf,0,1]!r}, 1e-5)
# the transforms are returned divided by sqrt(NPAD)
near(r$xr[c(1, 65)] * 8, c(sum(tp(x1, 0.1)), sum(tp(x2, 0.1))), 1e-12)
""")
out.append("""# two identical series: coherency 1, integrated coherency NA
r <- pg(cbind(x1, x1), 60, 60, dan(3, 3), 0, 1)
s <- array(r$spec, c(32, 2, 2))
c(all(s[1:31, 1, 2] == 1), is.na(s[32, 1, 2]), all(s[1:31, 2, 1] == 0))
# a series with a zero periodogram at some frequencies: NA there
r <- pg(rep(1, 8), 8, 8, 1, 0, 1)
r$spec[1:5]
# a length the transform does not allow
pg(x1[1:58], 58, 58, 1, 0, 1)$ierr
# taper 0: DF = 2 N / (NPAD sum k^2)
r <- pg(c(x1, 0, 0, 0, 0), 60, 64, dan(5, 5), 0, 1)
near(r$df, 2 * 60 / (64 * sum(dan(5, 5)^2)), 1e-13)
""")
open("pgram.S","w").write("".join(out))
