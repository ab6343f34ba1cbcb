/*
 * fwilcox.cpp — rank-sum (Mann-Whitney) frequencies for a vector of
 * (rank sum, size, size) triples, memoised for the life of the process.
 * Sizes outside the memo's 0..49 are refused before anything is read or
 * written out of range.
 */
#include "core/evaluator/errors.h"
#include "stats/distributions/rank_stats.h"
#include "stats/distributions/wilcox_memo.h"

namespace {
vdist::wilcox_memo memo;  // worked by w_compute
double w_compute(long m, long n, long k) { return memo.w(m, n, k); }
}  // namespace

void fwilcox(s_int *k, s_int *len, s_int *m, s_int *n, double *out) {
  for (s_int i = 0; i < *len; i++)
    if (m[i] < 0 || m[i] > 49 || n[i] < 0 || n[i] > 49)
      S_error("Error in fwilcox: sample sizes must be between 0 and 49 (element %ld has %ld and %ld)",
              (long)(i + 1), (long)m[i], (long)n[i]);
  for (s_int i = 0; i < *len; i++) out[i] = w_compute(m[i], n[i], k[i]);
}
