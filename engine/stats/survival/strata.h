// Walking fit data sorted by stratum and time, for the Cox fits and what is
// computed after them.  Strata mark the last row of each stratum with 1; a
// tie group is the run of rows of one stratum with the same stop time.
#ifndef VOREL_STATS_SURVIVAL_STRATA_H
#define VOREL_STATS_SURVIVAL_STRATA_H

#include <vector>

#include "core/s_types.h"

namespace survival {

// Column pointers of an n x p column-stored matrix (one slot when p is 0,
// so data() is never null).
inline std::vector<double *> columns(double *base, long p, long n) {
  std::vector<double *> v(p > 0 ? p : 1);
  for (long i = 0; i < p; i++) v[i] = base + i * n;
  return v;
}

// One past the last row of k0's stratum.
inline long stratum_end(long k0, long n, const s_int *strata) {
  long k = k0;
  while (k < n - 1 && strata[k] != 1) k++;
  return k + 1;
}

// One past the tie group that starts at k0: rows with stop = stop[k0],
// never crossing the end of the stratum.
inline long group_end(long k0, long n, const double *stop, const s_int *strata) {
  const double t = stop[k0];
  long k = k0;
  while (k < n && stop[k] == t) {
    if (strata[k] == 1) return k + 1;
    k++;
  }
  return k;
}

}  // namespace survival

#endif
