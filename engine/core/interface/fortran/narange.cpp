/*
 * narange.cpp — NA tests and value ranges shared with the device programs.
 *
 * Modes are the engine's: 1 logical and 2 integer (64-bit words whose NA is
 * 0x7fffffff7fffffff), 3 single and 4 double (every NaN counts as NA),
 * 5 character (never NA).  Range comparisons are value < min and value > max,
 * so a NaN neither replaces nor is replaced by a finite value.
 */
#include <cmath>
#include <cstdio>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran/hooks.h"

/* True when the element is NA or NaN. */
f_int nnatst_(const void *x, const f_int *mode) {
  switch (*mode) {
    case 1: case 2: return *static_cast<const long *>(x) == S_INT_NA;
    case 3: return std::isnan(*static_cast<const float *>(x));
    case 4: return std::isnan(*static_cast<const double *>(x));
    default: return 0;
  }
}

/* True when a single or double element is infinite. */
f_int inftst_(const void *x, const f_int *mode) {
  switch (*mode) {
    case 1: case 2: return 0;
    case 3: return std::isinf(*static_cast<const float *>(x));
    case 4: return std::isinf(*static_cast<const double *>(x));
    default: {
      char line[48];
      int k = std::snprintf(line, sizeof line, "Bad mode %d in inftst.\n", (int)*mode);
      vfort_write(2, line, k);
      return 0;
    }
  }
}

/* Range of x(1..n), starting from x(1) (init true) or from the incoming min and max. */
void zrange_(const float *x, const f_int *n, float *min, float *max, const f_int *init) {
  if (*n < 1) return;
  if (*init) *min = *max = x[0];
  for (f_int i = 0; i < *n; i++) {
    if (x[i] < *min) *min = x[i];
    if (x[i] > *max) *max = x[i];
  }
}

void rangev_(const float *x, const f_int *n, float *min, float *max) {
  static const f_int yes = 1;
  zrange_(x, n, min, max, &yes);
}

namespace {
// Range skipping NA and infinite values; fails when nothing is left.
template <typename T>
void finite_range(const T *x, long n, T *min, T *max) {
  bool any = false;
  for (long i = 0; i < n; i++) {
    if (std::isnan(x[i]) || std::isinf(x[i])) continue;
    if (!any) {
      *min = *max = x[i];
      any = true;
    }
    if (x[i] < *min) *min = x[i];
    if (x[i] > *max) *max = x[i];
  }
  if (!any) vfort_fail("Error: narang: vector of all missing values or infinities");
}
}  // namespace

void narang_(const float *x, const f_int *n, float *min, float *max) { finite_range(x, *n, min, max); }
void narang8_(const double *x, const f_int *n, double *min, double *max) { finite_range(x, *n, min, max); }
