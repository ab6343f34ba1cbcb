/*
 * cl_args.cpp — the argument checks of the clustering entry points (see
 * cl_args.h).
 */
#include "stats/cluster/cl_args.h"

#include "core/evaluator/errors.h"

namespace vcluster {

long Args::size(const s_int *p, const char *what, long lo) const {
  const long v = ts_args::count(routine_, p, what);
  if (v == S_INT_NA) S_error("%s: argument %s is NA", routine_, what);
  if (v < lo) {
    if (lo == 0) S_error("%s: argument %s is %ld, it must not be negative", routine_, what, v);
    S_error("%s: argument %s is %ld, it must be at least %ld", routine_, what, v, lo);
  }
  return v;
}

void Args::chars(f_charlen len, double need, const char *what) const {
  if (need < 0) need = 0;
  if (static_cast<double>(len) < need)
    S_error("%s: argument %s has %ld characters, needs at least %.0f", routine_, what,
            static_cast<long>(len), need);
}

}  // namespace vcluster
