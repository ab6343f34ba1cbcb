/*
 * qmvt1.cpp — quantiles of the equicorrelated multivariate t distribution
 * (k variables, common correlation rho), one- or two-sided.  With rho = 0
 * the inner integral has a closed form and no quadrature is needed.
 */
#include <cmath>

#include "stats/distributions/fortran_dist.h"
#include "stats/distributions/quadrature.h"

namespace {
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kInvSqrtPi = 0.5641895835477563;

struct {
  double c, s, k, nu, rho;
  f_int sides;
} qmvtvars;

double Phi(double x) {
  double y = x / kSqrt2;
  return (1 + tovanerf_(&y)) / 2;
}
void set_c(double c) { qmvtvars.c = c; }
}  // namespace

double tovanf1mvt1_(double *z) {
  const auto &q = qmvtvars;
  const double up = (q.c * q.s - std::sqrt(q.rho) * kSqrt2 * *z) / std::sqrt(1 - q.rho);
  return std::pow(Phi(up), q.k);
}

double tovanf1mvt2_(double *z) {
  const auto &q = qmvtvars;
  const double up = (q.c * q.s - std::sqrt(q.rho) * kSqrt2 * *z) / std::sqrt(1 - q.rho);
  const double down = (-q.c * q.s - std::sqrt(q.rho) * kSqrt2 * *z) / std::sqrt(1 - q.rho);
  return std::pow(Phi(up) - Phi(down), q.k);
}

double tovanfmvt_(double *s) {
  auto &q = qmvtvars;
  q.s = *s;
  double I;
  if (q.rho != 0) {  // NaN counts as non-zero
    tovandqh32_(q.sides == 1 ? tovanf1mvt1_ : tovanf1mvt2_, &I);
  } else {
    const double cs = q.c * q.s;
    I = (q.sides == 1 ? std::pow(Phi(cs), q.k) : std::pow(Phi(cs) - Phi(-cs), q.k)) / kInvSqrtPi;
  }
  return vdist::chi_density(*s, q.nu, 0.6931471805599453) * I;
}

void tovanqmvt_(double *k, double *nu, double *rho, double *alpha, double *a, double *b, double *v,
                f_int *sides, double *res) {
  qmvtvars.k = *k;
  qmvtvars.nu = *nu;
  qmvtvars.rho = *rho;
  qmvtvars.sides = *sides;
  *res = vdist::quantile_search(v, 100, 1 - *alpha, kInvSqrtPi, 1e-8, *a, *b, set_c, tovanfmvt_, false);
}
