// Length and size checks of a compiled routine's .C and .Fortran arguments.
#include "core/interface/arg_check.h"

#include "core/evaluator/errors.h"
#include "core/interface/arg_lengths.h"

void s_arg_check::operator()(const void *p, double need, const char *what) const {
  long have = S_arg_length(p);
  // A negative length means the running call has no record of data starting at p, so the vector
  // passes unchecked.
  if (have < 0) return;
  if (!(need > 0)) need = 0;
  // Comparing as doubles keeps a huge need intact: 1e20 still exceeds the recorded length and is
  // refused.
  if (static_cast<double>(have) < need)
    S_error("%s: argument %s has length %ld, needs at least %.0f", routine_, what, have, need);
}

long s_arg_check::size(const s_int *p, const char *what) const {
  return size(p, 0, what);
}

// The length check must precede the reads of *p, since an empty argument has no element to read.
long s_arg_check::size(const s_int *p, long least, const char *what) const {
  (*this)(p, 1, what);
  if (*p == S_INT_NA) S_error("%s: argument %s is NA, it must be a size", routine_, what);
  if (*p < 0) S_error("%s: argument %s is %ld, it must not be negative", routine_, what, (long)*p);
  if (*p < least)
    S_error("%s: argument %s is %ld, it must be at least %ld", routine_, what, (long)*p, least);
  return static_cast<long>(*p);
}

long s_arg_check::count(const s_int *p, const char *what) const {
  (*this)(p, 1, what);
  return static_cast<long>(*p);
}
