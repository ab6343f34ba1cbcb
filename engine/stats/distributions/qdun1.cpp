/*
 * qdun1.cpp — quantiles of the largest of k correlated t statistics that
 * compare groups with one control (Dunnett), one- or two-sided, with group
 * weights b_i (correlations sqrt(b_i b_j / ((1 + b_i)(1 + b_j)))).  The
 * distribution function is an outer 64-point Gauss-Legendre integral over
 * the studentising variable of an inner 32-point Gauss-Hermite integral.
 */
#include <cmath>

#include "stats/distributions/fortran_dist.h"
#include "stats/distributions/quadrature.h"

namespace {
constexpr double kSqrt2 = 1.4142135623730951;
constexpr long kMaxK = 1000;

struct {
  double c, s, nu;
  f_int k, sides;
} qdunvars;
double qdunarray[kMaxK];

double Phi(double x) {
  double y = x / kSqrt2;
  return (1 + tovanerf_(&y)) / 2;
}
void set_c(double c) { qdunvars.c = c; }
}  // namespace

double tovanf1dun1_(double *z) {
  double prod = 1;
  for (f_int i = 0; i < qdunvars.k; i++) {
    const double b = qdunarray[i];
    prod *= Phi(std::sqrt(b) * kSqrt2 * *z + qdunvars.c * qdunvars.s * std::sqrt(b + 1));
  }
  return prod;
}

double tovanf1dun2_(double *z) {
  double prod = 1;
  for (f_int i = 0; i < qdunvars.k; i++) {
    const double b = qdunarray[i];
    const double d = std::sqrt(b) * kSqrt2 * *z, e = qdunvars.c * qdunvars.s * std::sqrt(b + 1);
    double up = (d + e) / kSqrt2, down = (d - e) / kSqrt2;
    prod *= (tovanerf_(&up) - tovanerf_(&down)) / 2;
  }
  return prod;
}

double tovanfdun_(double *s) {
  qdunvars.s = *s;
  double inner;
  tovandqh32_(qdunvars.sides == 1 ? tovanf1dun1_ : tovanf1dun2_, &inner);
  return vdist::chi_density(*s, qdunvars.nu, 0.6931471805599453) * inner;
}

void tovanqdun_(f_int *k, double *nu, double *alpha, double *a, double *b, double *v, double *wts,
                f_int *sides, double *res) {
  if (*k < 0 || *k > kMaxK) {  // beyond the weight block: no quantile
    *res = NAN;
    return;
  }
  qdunvars.nu = *nu;
  qdunvars.k = *k;
  qdunvars.sides = *sides;
  for (f_int i = 0; i < *k; i++) qdunarray[i] = wts[i];
  *res = vdist::quantile_search(v, 1000, 1 - *alpha, 0.5641895835477563, 1e-8, *a, *b, set_c,
                                tovanfdun_, false);
}
