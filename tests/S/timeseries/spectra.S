# Autoregressive spectra (arspec8_) against NumPy evaluations of
# dt H V H* with H = (I - sum A_j e^(ijw))^-1, and the spectrum utilities.
near <- function(a, b, tol) max(abs(a - b)) < tol
ars <- function(var, coef, order, nf, dt) {
  ns <- nrow(as.matrix(var))
  .Fortran("arspec8", as.integer(ns), as.integer(order), as.double(var), as.double(coef), as.integer(nf),
    as.double(dt), spec = double(nf * ns * ns), double(2 * ns * ns), double(2 * ns * ns), ierr = integer(1))
}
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
r <- ars(v, c(0.5, -0.3, 0.2, 0.4, 0.1, 0.05, 0.0, -0.2), 2, 9, 0.5)
s <- array(r$spec, c(9, 2, 2))
c(r$ierr, near(s[1:8, 1, 1], c(4.7425671495589, 2.6929207053199877, -0.22026365369129278, -2.948172296603632, -4.989440760551648, -5.960570719834578, -6.314803801002133, -6.394425419747462), 1e-5), near(s[1:8, 2, 2], c(0.7109627517331528, 2.1634879628807013, 3.6056112899454584, 2.789834267947584, 0.20060986879496334, -2.083565759934575, -3.460204057722342, -3.911146047219307), 1e-5))
c(near(s[1:8, 1, 2], c(0.0063877488980088, 0.22232841333626727, 0.3435530939479404, 0.271971146363838, 0.13416358024271144, 0.06585738319860647, 0.044261479896149605, 0.03992190096377535), 1e-6), near(s[1:8, 2, 1], c(-0.0, -1.4463717113376469, -1.4701304101264938, -1.3888594406095778, -1.1881669453339287, -0.8475636312969224, -0.4230418513643179, -1.1381126167191224e-16), 1e-6), near(s[9, 1, 2], 0.36982407640645015, 1e-6))
# spcout8_: a spectrum array of three series split into its parts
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
.Fortran("peaks", as.double(1:3), as.integer(1), as.integer(1), as.integer(3), as.integer(1), p = c(9., 9., 9.))$p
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
