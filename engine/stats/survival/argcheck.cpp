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

}  // namespace survival
