/*
 * ks2exact.cpp — exact distribution function of the two-sample
 * Kolmogorov-Smirnov statistic by counting lattice paths that stay within
 * the band |i n - j m| <= q, q the rounded m n d, with the path weights
 * normalised as they go.
 */
#include <cmath>
#include <cstdlib>

#include "core/interface/arg_check.h"
#include "stats/distributions/rank_stats.h"

void ks2exact_(f_int *mp, f_int *np, double *d, double *u, double *p) {
  {
    const s_arg_check check("ks2exact");
    check(mp, 1, "m");
    check(np, 1, "n");
    check(d, 1, "d");
    check(p, 1, "p");
    if (*mp >= 0 && *np >= 0) check(u, *np + 1.0, "u");
  }
  const f_int m = *mp, n = *np;
  if (m < 0 || n < 0 || std::isnan(*d)) {  // no lattice to walk
    *p = NAN;
    return;
  }
  const double qd = std::trunc(static_cast<double>(m) * n * *d + 0.5);
  u[0] = 1;
  for (f_int j = 1; j <= n; j++) u[j] = static_cast<double>(j * m) > qd ? 0 : 1;
  for (f_int i = 1; i <= m; i++) {
    const double w = static_cast<double>(i) / static_cast<double>(i + n);
    u[0] = w * u[0];
    if (static_cast<double>(i * n) > qd) u[0] = 0;
    for (f_int j = 1; j <= n; j++) {
      u[j] = w * u[j] + u[j - 1];
      if (static_cast<double>(std::labs(i * n - j * m)) > qd) u[j] = 0;
    }
  }
  *p = u[n];
}
