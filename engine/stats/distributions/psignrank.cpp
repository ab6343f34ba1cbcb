/*
 * psignrank.cpp — the cumulative distribution of the signed-rank statistic
 * for n untied observations, by counting subsets of {1..n} by their sum.
 */
#include <cmath>

#include "core/evaluator/errors.h"
#include "stats/distributions/rank_stats.h"

namespace {

// d[k] = (d[k] + s[k]) / 2 for k < len, over two disjoint ranges.
void add_block(double *__restrict d, const double *__restrict s, s_int len) {
  for (s_int k = 0; k < len; k++) d[k] = (d[k] + s[k]) * 0.5;
}

}  // namespace

// The counts after step i (subsets of {1..i} by their sum, over 0..i(i+1)/2)
// are kept as probabilities, halved at each step: 2^n itself and the counts
// of more than about 1020 observations overflow a double, which made every
// probability 0 or NaN.  Halving is exact, so up to n = 1022 (where 2^-n is
// still a normal double) each value is bit for bit the count divided by
// 2^n; beyond, only probabilities below 1e-308 lose digits.
// The counts are symmetric, and exactly so in floating point too: the count
// at j and the one at i(i+1)/2 - j are each the sum of the same two counts
// of the step before.  So each step updates only the lower half, taking the
// counts just above the old half from their mirror images, and the upper
// half is mirrored once at the end: the same values with half the work.
// The descending update w[j] += w[j - i] reads only counts below the ones
// it writes, so it runs in blocks of at most i elements that do not overlap
// their sources.
void psignrank(s_int *np, double *w) {
  const s_int n = *np;
  if (n < 0) S_error("Error in psignrank: negative number of observations (%ld)", (long)n);
  const s_int top = n * (n + 1) / 2;
  for (s_int j = 1; j <= top; j++) w[j] = 0;  // the counts start from nothing
  w[0] = 1;
  s_int prev_top = 0, prev_half = 0;
  for (s_int i = 1; i <= n; i++) {
    const s_int t = prev_top + i, half = t / 2;
    for (s_int j = prev_half + 1; j <= half; j++) w[j] = j <= prev_top ? w[prev_top - j] : 0;
    for (s_int j = half; j >= i;) {
      const s_int len = j - i + 1 < i ? j - i + 1 : i;
      const s_int lo = j - len + 1;
      add_block(w + lo, w + lo - i, len);
      j = lo - 1;
    }
    for (s_int j = 0; j < i && j <= half; j++) w[j] *= 0.5;  // no partner below
    prev_top = t;
    prev_half = half;
  }
  for (s_int j = prev_half + 1; j <= top; j++) w[j] = w[top - j];
  for (s_int j = 1; j <= top; j++) w[j] += w[j - 1];
}
