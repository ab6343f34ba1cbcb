/*
 * ts_args.cpp — the argument checks of the time-series entry points (see
 * ts_args.h).
 */
#include "stats/timeseries/ts_args.h"

#include "core/evaluator/errors.h"
#include "core/interface/arg_lengths.h"

namespace ts_args {

void need(const char *routine, const void *p, double need, const char *what) {
  const long have = S_arg_length(p);
  if (have < 0) return;
  if (need < 0) need = 0;
  if (static_cast<double>(have) < need)
    S_error("%s: argument %s has length %ld, needs at least %.0f", routine, what, have, need);
}

long count(const char *routine, const s_int *p, const char *what) {
  need(routine, p, 1, what);
  return *p;
}

void bad(const char *routine, const char *what, long value, const char *rule) {
  S_error("%s: %s is %ld, %s", routine, what, value, rule);
}

}  // namespace ts_args
