/*
 * cl_args.h — checks of what an S caller hands the clustering entry points
 * through .Fortran.  That interface passes bare data pointers, so each entry
 * point asks it how long each vector is and refuses, with an error naming
 * the routine and the argument, one shorter than the sizes it was given say
 * it will read or write, and sizes below what the routine can work with.
 * Vectors that did not come from .Fortran (work arrays of compiled callers)
 * have no recorded length and are not checked.
 */
#ifndef VOREL_STATS_CLUSTER_CL_ARGS_H
#define VOREL_STATS_CLUSTER_CL_ARGS_H

#include "core/s_types.h"
#include "stats/timeseries/ts_args.h"

namespace vcluster {

class Args {
 public:
  explicit Args(const char *routine) : routine_(routine) {}
  /* The vector at p must hold at least need values (below 0 counts as 0). */
  void operator()(const void *p, double need, const char *what) const {
    ts_args::need(routine_, p, need, what);
  }
  /* A size argument: one value, not missing and at least lo, which is
   * returned. */
  long size(const s_int *p, const char *what, long lo = 0) const;
  /* A character argument of hidden length len must hold need characters. */
  void chars(f_charlen len, double need, const char *what) const;

 private:
  const char *routine_;
};

}  // namespace vcluster

#endif
