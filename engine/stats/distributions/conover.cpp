/*
 * conover.cpp — upper tail of the one-sided one-sample Kolmogorov-Smirnov
 * statistic for a discontinuous hypothesised distribution (Conover 1972):
 *   P(D+ >= d) = sum_{j=0}^{K} C(n, j) f_j^(n-j) e_j,
 * with the caller's f_j and e_j built by the recursion below.  The binomial
 * ratios are formed in single precision, as the method was published.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include "stats/distributions/rank_stats.h"

namespace {
double r(int32_t a, int32_t b) { return static_cast<double>(static_cast<float>(a) / static_cast<float>(b)); }
int32_t low32(s_int v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
}  // namespace

void S_conover(s_int *np, double *f, s_int *Kp, double *p) {
  const int32_t n = low32(*np), K = low32(*Kp);
  if (K < 0) {  // no f_0 to work from
    *p = NAN;
    return;
  }
  std::vector<double> e(K + 1 < 2 ? 2 : K + 1, 0.0);
  e[0] = 1;
  e[1] = 1 - f[0];
  for (int32_t j = 2; j <= K; j++) {
    if (!(f[j] > 0)) continue;
    double c = 1, E = std::pow(f[0], j);
    for (int32_t i = 1; i <= j - 1; i++) {
      c = c * r(j - i + 1, i);
      E += c * std::pow(f[i], j - i) * e[i];
    }
    e[j] = 1 - E;
  }
  double sum = std::pow(f[0], n), c = 1;
  for (int32_t j = 1; j <= K; j++) {
    if (!(f[j] > 0)) continue;
    c = c * r(n - j + 1, j);
    sum += c * std::pow(f[j], n - j) * e[j];
  }
  *p = sum;
}
