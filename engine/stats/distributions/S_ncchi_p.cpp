/*
 * S_ncchi_p.cpp — the noncentral chi-square distribution function as the
 * Poisson mixture sum_j P_j F_{df+2j}(x), from the caller's terms at a start
 * index k: summed backward to 0, then forward until the weights used reach
 * 1 - eps (eps in (0, 1); the forward sum also stops once its weights no
 * longer change the total).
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

void S_ncchisq_prob(s_int *k, double *I, double *G, double *P, double *x, double *lambda,
                    double *eps, double *out, s_int *n, double *df) {
  if (!(*eps > 0 && *eps < 1)) S_error("eps must be between 0 and 1 (got %g)", *eps);
  for (s_int i = 0; i < *n; i++) {
    const double xi = x[i], l = lambda[i], d = df[i];
    if (xi <= 0) { out[i] = 0; continue; }
    double W = 0, S = 0;
    double p = P[i], ii = I[i], g = G[i];
    for (s_int j = k[i]; j >= 0; j--) {
      W += p;
      S += p * ii;
      p = p * j / l;
      ii += g;
      g = g * (2 * j + d - 2) / xi;
    }
    p = P[i];
    ii = I[i];
    g = G[i];
    double c = d + 2 * k[i];
    double j = static_cast<double>(k[i]);
    while (W < 1 - *eps) {
      j += 1;
      p = p * l / j;
      g = g * xi / c;
      ii -= g;
      c += 2;
      const double before = W;
      W += p;
      S += p * ii;
      if (W == before && j > l) break;  // past the mode and no longer adding
    }
    out[i] = clamp01(S);
  }
}
