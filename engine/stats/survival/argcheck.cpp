// Length checks of the survival entry points' .C arguments.
#include "stats/survival/argcheck.h"

#include "core/evaluator/errors.h"

namespace survival {

// Stops at the first negative weight and reports its 1-based position.
void check_weights(const char *routine, const double *w, long n) {
  for (long i = 0; i < n; i++)
    if (w[i] < 0)
      S_error("%s: weight %ld is %g, weights must not be negative", routine, i + 1, w[i]);
}

void check_intervals(const char *routine, const double *start, const double *stop, long n) {
  // Negating the less-than also refuses a NaN in either time, which a plain start >= stop test
  // would let through.
  for (long i = 0; i < n; i++)
    if (!(start[i] < stop[i]))
      S_error("%s: observation %ld starts at %g, not before its stop time %g", routine, i + 1,
              start[i], stop[i]);
}

}  // namespace survival
