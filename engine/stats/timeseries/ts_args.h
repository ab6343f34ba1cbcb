/*
 * ts_args.h — checks of what an S caller hands the time-series and
 * fractional-differencing entry points through .C or .Fortran.
 *
 * Those interfaces pass bare data pointers, so each entry point asks the
 * interface how long each vector it was given is, and refuses one shorter
 * than it will read or write, and counts (orders, periods, lengths) that
 * would send it outside its arrays, with an error naming the routine and the
 * argument.  Vectors that did not come from .C or .Fortran (work arrays of a
 * compiled caller) have no recorded length and are not checked.
 */
#ifndef VOREL_STATS_TIMESERIES_TS_ARGS_H
#define VOREL_STATS_TIMESERIES_TS_ARGS_H

#include "core/s_types.h"

namespace ts_args {

/* The vector at p must hold at least need values (need below 0 counts as 0);
 * need is a double so that a size formed from a wild count cannot wrap. */
void need(const char *routine, const void *p, double need, const char *what);

/* A count argument: its vector must hold one value, which is returned. */
long count(const char *routine, const s_int *p, const char *what);

/* The refusal of a value outside what the routine can work with:
 * "<routine>: <what> is <value>, <rule>". */
[[noreturn]] void bad(const char *routine, const char *what, long value, const char *rule);

/* Refuses the call unless v lies in [lo, hi]. */
inline long in_range(const char *routine, long v, long lo, long hi, const char *what,
                     const char *rule) {
  if (v < lo || v > hi) bad(routine, what, v, rule);
  return v;
}

}  // namespace ts_args

#endif
