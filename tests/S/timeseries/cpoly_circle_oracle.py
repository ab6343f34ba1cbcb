# Writes cpoly_circle.S: zeros of polynomials whose zeros lie on one circle,
# clustered and repeated zeros, and Wilkinson's polynomial, against zeros from
# mpmath at 50 digits (closed forms where there are any).  Run with a Python
# that has numpy and mpmath.
import numpy as np
import mpmath as mp
mp.mp.dps = 50
def fmt(v): return "c(" + ", ".join(repr(float(a)) for a in v) + ")"
def circle(d, rho=1):
    # zeros of (z^(d+1) - rho^(d+1))/(z - rho)
    return [complex(rho * mp.expjpi(mp.mpf(2 * k) / (d + 1))) for k in range(1, d + 1)]
def mroots(c):
    return [complex(r) for r in mp.polyroots([mp.mpc(complex(x)) for x in c],
                                             maxsteps=2000, extraprec=2000)]
out = ["""# Zeros of polynomials that lose accuracy by deflation alone: zeros of equal
# modulus, clustered and repeated zeros, Wilkinson's polynomial.  Reference
# zeros from mpmath at 50 digits; each reference zero is matched to its
# nearest unused computed zero and the largest relative error
# |z - ref|/max(1, |ref|) is compared with the stated tolerance.
cp <- function(re, im = double(length(re)), deg = length(re) - 1)
  .Fortran("cpoly", as.double(re), as.double(im), as.integer(deg), zr = double(deg),
    zi = double(deg), fail = integer(1))[c("zr", "zi", "fail")]
cpscr <- function(re, im = double(length(re)), deg = length(re) - 1) {
  w <- double(deg + 1)
  .Fortran("cpolyscr", as.double(re), as.double(im), as.integer(deg), zr = double(deg),
    zi = double(deg), fail = integer(1), w, w, w, w, w, w, w, w, w, w)[c("zr", "zi", "fail")]
}
maxerr <- function(r, re, im) {
  used <- rep(FALSE, length(re))
  e <- 0
  for (i in seq(along = re)) {
    d <- sqrt((r$zr - re[i])^2 + (r$zi - im[i])^2)
    d[used] <- Inf
    k <- (1:length(d))[d == min(d)][1]
    used[k] <- TRUE
    e <- max(e, d[k] / max(1, sqrt(re[i]^2 + im[i]^2)))
  }
  e
}
"""]
def case(label, c, ref, tol, fn="cp"):
    c = np.asarray(c, dtype=complex)
    ref = np.asarray(ref)
    im = "" if not np.any(c.imag) else ", " + fmt(c.imag)
    out.append(f"# {label}: tolerance {tol:g}\n")
    out.append(f"r <- {fn}({fmt(c.real)}{im})\n")
    out.append(f"c(r$fail, maxerr(r, {fmt(ref.real)}, {fmt(ref.imag)}) < {tol!r})\n")
# (z^(d+1) - 1)/(z - 1): all coefficients 1, zeros the roots of unity but 1
for d in [20, 40, 60, 80]:
    case(f"(z^{d+1} - 1)/(z - 1)", [1.0] * (d + 1), circle(d), 1e-14)
case("(z^101 - 1)/(z - 1) with the caller's work arrays", [1.0] * 101, circle(100), 1e-14,
     "cpscr")
# the same circle times z^2: two zeros at the origin first, code 3
case("z^2 (z^51 - 1)/(z - 1)", [1.0] * 51 + [0.0, 0.0], [0, 0] + circle(50), 1e-14)
case("z^2 (z^121 - 1)/(z - 1)", [1.0] * 121 + [0.0, 0.0], [0, 0] + circle(120), 1e-14)
# sum of 0.9^k z^(60-k) = (z^61 - 0.9^61)/(z - 0.9)
case("(z^61 - 0.9^61)/(z - 0.9)", [0.9 ** k for k in range(61)], circle(60, mp.mpf("0.9")),
     1e-14)
# Wilkinson's polynomial prod (z - k), k = 1..20, its coefficients rounded to
# doubles: the reference is the zeros of the rounded polynomial.  The zeros
# from 10 to 20 are ill-conditioned (numpy.roots: 6.7e-3).
w = [float(x) for x in np.poly(np.arange(1, 21))]
case("Wilkinson's polynomial of degree 20", w, mroots(w), 5e-3)
# a cluster of five zeros within 1e-3 of 1, with -1 and 2i (numpy.roots: 8.4e-4)
zc = [1, 1.001, 0.999, 1 + 0.001j, 1 - 0.001j, -1, 2j]
c = np.poly(zc)
case("cluster of five zeros at 1", c, mroots(c), 1e-3)
# repeated zeros: errors of the order of the m-th root of the rounding error
c = np.poly([1, 1, -2])
case("(z - 1)^2 (z + 2)", c, mroots(c), 1e-7)
c = np.polymul(np.poly([0.5, 0.5, 0.5]), [1, 0, 0, 0, 0, -3])
case("(z - 0.5)^3 (z^5 - 3)", c, mroots(c), 1e-5)
# a random complex polynomial of degree 80 (numpy.roots: 6.5e-15)
rng = np.random.default_rng(1)
for d in [5, 10, 30, 49]:
    rng.normal(size=d + 1), rng.normal(size=d + 1)
c = rng.normal(size=81) + 1j * rng.normal(size=81)
case("random complex coefficients, degree 80", c, mroots(c), 1e-14)
open("cpoly_circle.S", "w").write("".join(out))
