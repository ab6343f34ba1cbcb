/*
 * ts_args.cpp — the argument checks of the time-series entry points (see
 * ts_args.h).
 */
#include "stats/timeseries/ts_args.h"

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"

namespace ts_args {

void need(const char *routine, const void *p, double need, const char *what) {
  const s_arg_check check(routine);
  check(p, need, what);
}

long count(const char *routine, const s_int *p, const char *what) {
  need(routine, p, 1, what);
  return *p;
}

void bad(const char *routine, const char *what, long value, const char *rule) {
  S_error("%s: %s is %ld, %s", routine, what, value, rule);
}

}  // namespace ts_args
