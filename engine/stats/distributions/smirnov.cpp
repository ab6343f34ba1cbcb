/*
 * smirnov.cpp — upper tail 1 - K(x) of Kolmogorov's limiting distribution,
 * by the theta series sqrt(2 pi)/x sum exp(-(2i-1)^2 pi^2 / (8 x^2)), with
 * the seven-digit constants of the published routine.
 */
#include <cmath>

#include "stats/distributions/rank_stats.h"

void S_smirnov(double *xp, double *p) {
  const double x = *xp;
  if (std::isnan(x)) {
    *p = x;
    return;
  }
  if (x <= 0) {  // K(x) = 0 there
    *p = 1;
    return;
  }
  double S = 0, a1 = 0;
  for (int i = 1; i <= 999; i++) {
    const double a = std::exp(-1.233701 * (2.0 * i - 1) * (2.0 * i - 1) / (x * x));
    if (i == 1) a1 = a;
    else if (a < 1e-5 * a1) break;
    S += a;
  }
  *p = 1 - (2.506628 / x) * S;
}
