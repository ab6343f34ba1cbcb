/*
 * psignrank.cpp — the cumulative distribution of the signed-rank statistic
 * for n untied observations, by counting subsets of {1..n} by their sum.
 */
#include <cmath>

#include "core/evaluator/errors.h"
#include "stats/distributions/rank_stats.h"

void psignrank(s_int *np, double *w) {
  const s_int n = *np;
  if (n < 0) S_error("Error in psignrank: negative number of observations (%ld)", (long)n);
  const s_int top = n * (n + 1) / 2;
  for (s_int j = 1; j <= top; j++) w[j] = 0;  // the counts start from nothing
  w[0] = 1;
  for (s_int i = 1; i <= n; i++)
    for (s_int j = i * (i + 1) / 2; j >= i; j--) w[j] += w[j - i];
  for (s_int j = 1; j <= top; j++) w[j] += w[j - 1];
  const double scale = std::ldexp(1.0, static_cast<int>(n > 100000 ? 100000 : n));
  for (s_int j = 0; j <= top; j++) w[j] /= scale;
}
