/*
 * port_args.cpp — length checks of the PORT entry points' vectors (see
 * port_args.h).
 */
#include "stats/port/port_args.h"

#include "core/evaluator/errors.h"
#include "core/interface/arg_lengths.h"

namespace port {

void ArgCheck::operator()(const void *p, double need, const char *what) const {
  long have = S_arg_length(p);
  if (have < 0) return;
  if (need < 0) need = 0;
  if (static_cast<double>(have) < need)
    S_error("%s: argument %s has length %ld, needs at least %.0f", routine_, what, have, need);
}

f_int ArgCheck::count(const f_int *p, const char *what) const {
  (*this)(p, 1, what);
  return *p;
}

}  // namespace port
