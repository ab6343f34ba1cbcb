/*
 * qsearch.cpp — what the three multiple-comparison quantile routines share:
 * the chi density of the studentising variable and the bisection on the
 * doubly integrated distribution function.
 *
 * A bracket that does not hold the quantile, or a search that ends without
 * meeting its tolerance, gives NaN rather than the last midpoint, which
 * would look like a quantile.
 */
#include <cmath>

#include "stats/distributions/fortran_dist.h"
#include "stats/distributions/quadrature.h"

namespace vdist {

double chi_density(double s, double nu, double log2) {
  return std::exp((nu - 1) * std::log(s) - nu * s * s / 2 + (nu / 2) * std::log(nu) -
                  std::lgamma(nu / 2) - (nu / 2 - 1) * log2);
}

double quantile_search(double *v, long vmax, double target, double C, double eps, double a,
                       double b, void (*set)(double), s_integrand outer, bool tukey) {
  double lo = v[0], hi = v[1];
  for (long i = 2; i < vmax; i++) {
    const double mid = (lo + hi) / 2;
    v[i] = mid;
    set(mid);
    double res;
    const double P = C * tovandq64_(&a, &b, outer, &res) - target;
    if (std::isnan(P)) return NAN;
    if (P < -eps || (tukey && std::fabs(P) < eps)) lo = mid;
    if (P > eps) hi = mid;
    if (std::fabs(P) < eps) return mid;
  }
  return NAN;
}

}  // namespace vdist
