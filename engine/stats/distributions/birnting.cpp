/*
 * birnting.cpp — upper tail of the one-sided one-sample Kolmogorov-Smirnov
 * statistic by the Birnbaum-Tingey formula
 *   P(D+ >= d) = d sum_{j=0}^{floor(n(1-d))} C(n,j) (1-d-j/n)^(n-j) (d+j/n)^(j-1).
 */
#include <cmath>
#include <cstdint>

#include "stats/distributions/rank_stats.h"

void S_birnTing(s_int *np, double *dp, double *p) {
  const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(*np));
  const double d = *dp;
  if (!(d > 0.001)) {  // also NaN
    *p = 1;
    return;
  }
  double S = std::pow(1 - d, n) / d;
  const int32_t J = static_cast<int32_t>(n * (1 - d));
  if (n <= 1000) {
    // C(n, j) stays below the double range up to n = 1000: a running product.
    double b = 1;
    for (int32_t j = 1; j <= J; j++) {
      b = b * (n - j + 1) / j;
      S += b * std::pow(1 - d - static_cast<double>(j) / n, n - j) *
           std::pow(d + static_cast<double>(j) / n, j - 1);
    }
  } else {
    // Larger n: the binomial coefficient overflows while the powers
    // underflow, so each term is formed from logarithms.
    const double lgn = std::lgamma(static_cast<double>(n) + 1);
    for (int32_t j = 1; j <= J; j++) {
      const double u = 1 - d - static_cast<double>(j) / n;
      if (!(u > 0)) continue;  // the term is 0 (rounding near j = n(1-d))
      const double lb = lgn - std::lgamma(static_cast<double>(j) + 1) -
                        std::lgamma(static_cast<double>(n - j) + 1);
      S += std::exp(lb + (n - j) * std::log(u) +
                    (j - 1) * std::log(d + static_cast<double>(j) / n));
    }
  }
  *p = d * S;
}
