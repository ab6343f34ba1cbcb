/*
 * psignrank_args.cpp — the engine's check of the n and w a .C caller hands
 * psignrank, installed when the engine is loaded (see rank_stats.h).
 */
#include "core/interface/arg_check.h"
#include "stats/distributions/rank_stats.h"

namespace {

/* w holds the distribution function at 0 .. n(n + 1)/2. */
void check_psignrank(const s_int *np, const double *w) {
  const s_arg_check check("psignrank");
  const double n = check.size(np, "n");
  check(w, n * (n + 1) / 2 + 1, "w");
}

[[maybe_unused]] const bool installed = (psignrank_arg_check = check_psignrank, true);

}  // namespace
