# Writes spectra.S: autoregressive spectra (the formula computed with NumPy) and
# the spectrum output and series utilities.
import numpy as np
def fmt(v): return "c(" + ", ".join(repr(float(a)) for a in np.ravel(v, order='F')) + ")"
A = np.array([[0.5, 0.2], [-0.3, 0.4]]); A2 = np.array([[0.1, 0.0], [0.05, -0.2]])
V = np.array([[1.0, 0.3], [0.3, 2.0]])
dt = 0.5; nf = 9
dfreq = 1/(2*dt*(nf-2))
spec = np.zeros((nf, 2, 2))
for k in range(nf-1):
    w = 2*np.pi*dt*k*dfreq
    H = np.linalg.inv(np.eye(2) - A*np.exp(1j*w) - A2*np.exp(2j*w))
    S = H @ V @ H.conj().T
    spec[k,0,0] = 10*np.log10(dt*S[0,0].real); spec[k,1,1] = 10*np.log10(dt*S[1,1].real)
    coh = abs(S[0,1])**2/(S[0,0].real*S[1,1].real)
    spec[k,0,1] = coh; spec[k,1,0] = np.arctan2(-S[0,1].imag, S[0,1].real)
    spec[nf-1,0,1] -= np.log(1-coh)
spec[nf-1,0,1] *= 2*dfreq
out = [f"""# Autoregressive spectra (arspec8_) against NumPy evaluations of
# dt H V H* with H = (I - sum A_j e^(ijw))^-1, and the spectrum utilities.
near <- function(a, b, tol) max(abs(a - b)) < tol
ars <- function(var, coef, order, nf, dt) {{
  ns <- nrow(as.matrix(var))
  .Fortran("arspec8", as.integer(ns), as.integer(order), as.double(var), as.double(coef), as.integer(nf),
    as.double(dt), spec = double(nf * ns * ns), double(2 * ns * ns), double(2 * ns * ns), ierr = integer(1))
}}
# order 0: flat at 10 log10(DELTAT VAR(i, i)); coherency VAR(1,2)^2 / (VAR(1,1) VAR(2,2))
v <- matrix(c(1, 0.3, 0.3, 2), 2)
r <- ars(v, 0, 0, 5, 0.5)
s <- array(r$spec, c(5, 2, 2))
c(r$ierr, near(s[1:4, 1, 1], 10 * log10(0.5), 1e-14), near(s[1:4, 2, 2], 10 * log10(1), 1e-14))
c(near(s[1:4, 1, 2], 0.09 / 2, 1e-15), near(s[1:4, 2, 1], 0, 1e-15), near(s[5, 1, 2], -2 * (1 / 3) * 4 * log(1 - 0.045), 1e-14))
# one series, AR(1) with a = 0.6: 10 log10(DELTAT s2 / |1 - a e^(iw)|^2), largest at 0
r <- ars(1.5, 0.6, 1, 6, 2)
w <- 2 * pi * 2 * (0:4) / (2 * 2 * 4)
near(r$spec[1:5], 10 * log10(2 * 1.5 / (1 - 2 * 0.6 * cos(w) + 0.36)), 1e-6)
r$spec[1] == max(r$spec[1:5])
# NF = 3: the frequencies 0 and Nyquist
r <- ars(1, -0.5, 1, 3, 1)
near(r$spec[1:2], 10 * log10(1 / c(1.5, 0.5)^2), 1e-6)
# a bivariate AR(2)
r <- ars(v, c({", ".join(repr(float(a)) for a in np.ravel(A, order='F'))}, {", ".join(repr(float(a)) for a in np.ravel(A2, order='F'))}), 2, {nf}, {dt})
s <- array(r$spec, c({nf}, 2, 2))
c(r$ierr, near(s[1:8, 1, 1], {fmt(spec[:8,0,0])}, 1e-5), near(s[1:8, 2, 2], {fmt(spec[:8,1,1])}, 1e-5))
c(near(s[1:8, 1, 2], {fmt(spec[:8,0,1])}, 1e-6), near(s[1:8, 2, 1], {fmt(spec[:8,1,0])}, 1e-6), near(s[9, 1, 2], {spec[nf-1,0,1]!r}, 1e-6))
"""]
out.append("""# spcout8_: a spectrum array of three series split into its parts
nf <- 4
sp <- array(0, c(nf + 1, 3, 3))
for (i in 1:3) sp[1:nf, i, i] <- i * 10 + 1:nf
sp[1:nf, 1, 2] <- 0.1 * 1:nf; sp[1:nf, 2, 1] <- c(3, -3, 3, -3)
sp[1:nf, 1, 3] <- 0.2 * 1:nf; sp[1:nf, 3, 1] <- c(0.1, 0.2, 0.3, 0.4)
sp[1:nf, 2, 3] <- 0.3 * 1:nf; sp[1:nf, 3, 2] <- c(-3, 3, NA, 3)
sp[nf + 1, 1, 2] <- 7; sp[nf + 1, 1, 3] <- 8; sp[nf + 1, 2, 3] <- 9
r <- .Fortran("spcout8", as.double(sp), as.integer(nf), as.integer(3), so = double(nf * 3),
  coh = double(nf * 3), ph = double(nf * 3), icoh = double(3), NAOK = T)
T2 <- 6.2831854820251465
all(r$so == c(11:14, 21:24, 31:34)) && all(r$coh == c(0.1 * 1:4, 0.2 * 1:4, 0.3 * 1:4)) && all(r$icoh == 7:9)
near(r$ph[1:8], c(3, -3 + T2, 3, -3 + T2, 0.1, 0.2, 0.3, 0.4), 1e-15)
c(r$ph[9:10] == c(-3, 3 - T2), is.na(r$ph[11]), r$ph[12] == 3)
# phscont8_
all(.Fortran("phscont8", p = as.double(c(3, -3)), as.integer(2))$p == c(3, -3 + T2))
# peaks_
pk <- function(x, span, strict) .Fortran("peaks", as.double(x), as.integer(span), as.integer(strict),
  length(x), as.integer(1), p = double(length(x)), NAOK = T)$p
pk(c(1, 3, 3, 1), 1, 1)
pk(c(1, 3, 3, 1), 1, 0)
pk(c(1, 5, 2, 7, 3, 2), 1, 1)
pk(c(1, 5, 2, 7, 3, 2), 0, 1)
pk(c(1, 5, 2, 7, 3, 2), -1, 1)
pk(c(1, NA, 4, 2, 1), 1, 1)
.Fortran("peaks", as.double(1:3), as.integer(1), as.integer(1), as.integer(3), as.integer(1), p = c(9, 9, 9))$p
# mlag8_: means removed, lagged cross-products not divided by N
r <- .Fortran("mlag8", as.integer(4), as.integer(5), as.integer(2), as.integer(5),
  x = as.double(c(1, 2, 3, 6, 99, 2, 0, 1, 1, 99)), m = double(2), acv = double(4 * 6))
xc <- c(-2, -1, 0, 3); yc <- c(1, -1, 0, 0)
c(r$m, r$x)
a <- array(r$acv, c(2, 2, 6))
all(a[, , 1] == matrix(c(sum(xc^2), sum(xc * yc), sum(xc * yc), sum(yc^2)), 2))
all(a[, , 2] == matrix(c(sum(xc[-1] * xc[-4]), sum(yc[-1] * xc[-4]), sum(xc[-1] * yc[-4]), sum(yc[-1] * yc[-4])), 2))
all(a[, , 5:6] == 0)
# tsmiss8_
tm <- function(x) unlist(.Fortran("tsmiss8", as.double(x), as.integer(nrow(as.matrix(x))),
  as.integer(ncol(as.matrix(x))), s = integer(1), n = integer(1), e = integer(1), NAOK = T)[4:6])
tm(c(NA, 1, 2, NA))
tm(c(1, NA, 2))
tm(cbind(c(NA, 1, 2, 3, 4), c(1, 2, 3, 4, NA)))
tm(cbind(c(1, 2, 3), c(NA, NA, NA)))
""")
open("spectra.S","w").write("".join(out))
