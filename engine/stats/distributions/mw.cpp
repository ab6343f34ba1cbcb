/*
 * mw.cpp — rank-sum frequencies for one pair of sizes over a range of rank
 * sums, with its own memo.  Arguments are read as 32-bit integers; negative
 * sizes are refused along with sizes above 49 and bad ranges.
 */
#include <cstdint>

#include "core/interface/arg_check.h"
#include "core/evaluator/errors.h"
#include "stats/distributions/rank_stats.h"
#include "stats/distributions/wilcox_memo.h"

namespace {
vdist::wilcox_memo memo;
int32_t low32(s_int v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
}  // namespace

double compute(int m, int n, int k) {
  if (m < 0 || m > 49 || n < 0 || n > 49) S_error("Error in mw");
  return memo.w(m, n, k);
}

void mw(s_int *m, s_int *n, double *out, s_int *k1, s_int *k2) {
  {
    const s_arg_check check("mw");
    check(m, 1, "m");
    check(n, 1, "n");
    check(k1, 1, "k1");
    check(k2, 1, "k2");
    check(out, double(*k2) - double(*k1) + 1, "out");
  }
  const int32_t M = low32(*m), N = low32(*n), K1 = low32(*k1), K2 = low32(*k2);
  if (M > 49 || N > 49 || M < 0 || N < 0 || K1 < 0 || static_cast<int64_t>(K2) - K1 + 1 < 0)
    S_error("Error in mw");
  for (int64_t k = K1, j = 0; k <= K2; k++, j++) out[j] = compute(M, N, static_cast<int>(k));
}
