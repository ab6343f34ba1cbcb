/*
 * S_ncbeta_p.cpp — the noncentral beta distribution function as the Poisson
 * mixture sum_j P_j I_x(a + j, b), from the caller's terms at a start index
 * k: summed backward to 0, then forward until the weights used reach
 * 1 - eps.  eps must lie in (0, 1); the forward sum also stops once its
 * weights no longer change the total (they cannot reach 1 - eps in double
 * precision), so it always ends.
 */
#include <cmath>

#include "core/evaluator/errors.h"
#include "stats/distributions/noncentral.h"

namespace {
double clamp01(double s) {
  if (std::isnan(s) || s <= 0) return 0;
  return s > 1 ? 1 : s;
}
}  // namespace

void S_ncbeta_prob(s_int *k, double *I, double *G, double *P, double *x, double *lambda,
                   double *eps, double *out, s_int *n, double *a, double *b) {
  if (!(*eps > 0 && *eps < 1)) S_error("eps must be between 0 and 1 (got %g)", *eps);
  for (s_int i = 0; i < *n; i++) {
    const double xi = x[i], l = lambda[i], ai = a[i], bi = b[i];
    if (xi <= 0) { out[i] = 0; continue; }
    if (xi >= 1) { out[i] = 1; continue; }
    double W = 0, S = 0;
    double p = P[i], ii = I[i], g = G[i];
    for (s_int j = k[i]; j >= 0; j--) {
      W += p;
      S += p * ii;
      p = p * j / l;
      g = g * (ai + j) / (ai + bi + j - 1) / xi;
      ii += g;
    }
    p = P[i];
    ii = I[i];
    g = G[i];
    double c = ai + k[i];
    double j = static_cast<double>(k[i]);
    while (W < 1 - *eps) {
      j += 1;
      p = p * l / j;
      ii -= g;
      c += 1;
      g = g * ((bi - 1) / c + 1) * xi;
      const double before = W;
      W += p;
      S += p * ii;
      if (W == before && j > l) break;  // past the mode and no longer adding
    }
    out[i] = clamp01(S);
  }
}
