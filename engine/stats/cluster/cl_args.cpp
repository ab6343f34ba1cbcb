/*
 * cl_args.cpp — the argument checks of the clustering entry points (see
 * cl_args.h).
 */
#include "stats/cluster/cl_args.h"

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"

namespace vcluster {

long Args::size(const s_int *p, const char *what, long lo) const {
  return s_arg_check(routine_).size(p, lo, what);
}

void Args::chars(f_charlen len, double need, const char *what) const {
  if (need < 0) need = 0;
  if (static_cast<double>(len) < need)
    S_error("%s: argument %s has %ld characters, needs at least %.0f", routine_, what,
            static_cast<long>(len), need);
}

}  // namespace vcluster
