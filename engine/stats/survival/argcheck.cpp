// Length checks of the survival entry points' .C arguments.
#include "stats/survival/argcheck.h"

#include "core/evaluator/errors.h"
#include "core/interface/arg_lengths.h"

namespace survival {

void ArgCheck::operator()(const void *p, double need, const char *what) const {
  long have = S_arg_length(p);
  if (have < 0) return;
  if (need < 0) need = 0;
  if (static_cast<double>(have) < need)
    S_error("%s: argument %s has length %ld, needs at least %.0f", routine_, what, have, need);
}

long ArgCheck::size(const s_int *p, const char *what) const {
  (*this)(p, 1, what);
  if (*p < 0) S_error("%s: argument %s is %ld, it must not be negative", routine_, what, (long)*p);
  return static_cast<long>(*p);
}

void check_weights(const char *routine, const double *w, long n) {
  for (long i = 0; i < n; i++)
    if (w[i] < 0)
      S_error("%s: weight %ld is %g, weights must not be negative", routine, i + 1, w[i]);
}

void check_intervals(const char *routine, const double *start, const double *stop, long n) {
  for (long i = 0; i < n; i++)
    if (!(start[i] < stop[i]))
      S_error("%s: observation %ld starts at %g, not before its stop time %g", routine, i + 1,
              start[i], stop[i]);
}

}  // namespace survival
