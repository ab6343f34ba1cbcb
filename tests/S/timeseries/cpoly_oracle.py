# Writes cpoly.S: zeros of complex polynomials against numpy.roots, compared as sets.
import numpy as np
def fmt(v): return "c(" + ", ".join(repr(float(a)) for a in v) + ")"
rng = np.random.default_rng(7)
out = ["""# Zeros of complex polynomials (cpoly_): hand cases and random polynomials
# against numpy.roots, compared as sets (each NumPy zero matched to its nearest).
cp <- function(re, im = double(length(re)), deg = length(re) - 1)
  .Fortran("cpoly", as.double(re), as.double(im), as.integer(deg), zr = double(max(1, deg)),
    zi = double(max(1, deg)), fail = integer(1))[c("zr", "zi", "fail")]
same.set <- function(r, re, im, tol) {
  used <- rep(FALSE, length(re))
  for (i in seq(along = re)) {
    d <- sqrt((r$zr - re[i])^2 + (r$zi - im[i])^2)
    d[used] <- Inf
    k <- (1:length(d))[d == min(d)][1]
    if (d[k] > tol * max(1, sqrt(re[i]^2 + im[i]^2))) return(FALSE)
    used[k] <- TRUE
  }
  TRUE
}
# z^3 - z^2: the zeros at the origin first, code 3
unlist(cp(c(1, -1, 0, 0)))
unlist(cp(c(1, 0, 0)))
# a zero leading coefficient: code 1, nothing stored
unlist(cp(c(0, 1, 2)))
# degree 1: -P2/P1
unlist(cp(c(2, 4), c(0, 2)))
r <- cp(c(1, -6, 11, -6))
c(r$fail, max(abs(sort(r$zr) - 1:3)) < 1e-12, max(abs(r$zi)) < 1e-12)
r <- cp(c(1, 0, 1))
c(r$fail, max(abs(r$zr)) < 1e-15, all(sort(r$zi) == c(-1, 1)))
# tiny coefficients are scaled first; the zeros are those of the unscaled polynomial
r <- cp(c(1, -3, 2) * 1e-30)
c(r$fail, max(abs(sort(r$zr) - 1:2)) < 1e-12)
# a degree below 1 is an error
cp(5, deg = 0)
"""]
for deg in [4, 9, 20, 35, 60]:
    c = rng.normal(size=deg+1) + 1j*rng.normal(size=deg+1)
    z = np.roots(c)
    out.append(f"re <- {fmt(c.real)}\nim <- {fmt(c.imag)}\n")
    out.append(f"r <- cp(re, im)\nc({deg}, r$fail, same.set(r, {fmt(z.real)}, {fmt(z.imag)}, 1e-8))\n")
# real polynomial with conjugate pairs, as the ARMA code passes
c = np.array([1.0, -0.5, 0.3, -0.2, 0.1])
z = np.roots(c)
out.append(f"r <- cp({fmt(c)})\nc(r$fail, same.set(r, {fmt(z.real)}, {fmt(z.imag)}, 1e-10))\n")
open("cpoly.S", "w").write("".join(out))
