/*
 * qtukey.cpp — quantiles of the studentised range of r means with nu
 * degrees of freedom.  P(range <= q) = r/sqrt(pi) 2^-(r-1) times the
 * integral of exp(-z^2) (erf(z) - erf(z - q s / sqrt 2))^(r-1), averaged
 * over the chi density of s; the inner integral runs over [-L, L] with
 * L = sqrt(10 ln 10) by the second copy of the 64-point rule, since the
 * first is busy with the outer integral.
 */
#include <cmath>

#include "stats/distributions/fortran_dist.h"
#include "stats/distributions/quadrature.h"

namespace {
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double root10log10 = 4.798525912188081;

struct {
  double q, s, rm1, nu;
} qtukeyvars;

void set_q(double q) { qtukeyvars.q = q; }
}  // namespace

double tovanf1tuk_(double *z) {
  const auto &t = qtukeyvars;
  double shifted = *z - t.q * t.s / kSqrt2;
  const double d = tovanerf_(z) - tovanerf_(&shifted);
  return std::pow(d, t.rm1) * std::exp(-*z * *z);
}

double tovanftuk_(double *s) {
  qtukeyvars.s = *s;
  double lo = -root10log10, hi = root10log10, inner;
  tovandq64a_(&lo, &hi, tovanf1tuk_, &inner);
  return vdist::chi_density(*s, qtukeyvars.nu, std::log(2.0)) * inner;
}

void tovanqtukey_(double *r, double *nu, double *alpha, double *a, double *b, double *v, double *res) {
  qtukeyvars.rm1 = *r - 1;
  qtukeyvars.nu = *nu;
  const double C = std::exp(std::log(*r) - 0.9189385332046727) * std::pow(0.5, *r - 1) * kSqrt2;
  *res = vdist::quantile_search(v, 100, 1 - *alpha, C, 1e-7, *a, *b, set_q, tovanftuk_, true);
}
