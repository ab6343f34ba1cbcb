/*
 * daniell.cpp — the modified Daniell smoother: a moving average over 2m + 1
 * neighbours whose two outermost count half, with the series continued past
 * its ends by reflection about the end points (each reflection scaled by r).
 */
#include "core/interface/arg_check.h"
#include "core/s_types.h"

// y at index j (1-based), continued by reflection about the end points; n >= 2.
S_EXPORT double extend8_(double *y, f_int *j, f_int *n, double *r) {
  f_int k = *j;
  const f_int len = *n;
  double mult = 1;
  if (len < 2) return len == 1 ? y[0] : 0;  // one point reflects onto itself forever
  while (k < 1 || k > len) {
    if (k < 1) {
      k = 2 - k;
      mult *= *r;
    }
    if (k > len) {
      k = 2 * len - k;
      mult *= *r;
    }
  }
  return mult * y[k - 1];
}

// Smooths x in place with half-width m; work receives a copy of the input.
S_EXPORT void moddan8_(double *x, double *work, f_int *n, f_int *m, double *r) {
  {
    const s_arg_check check("moddan8_");
    const double nd = check.size(n, "n");
    check(x, nd, "x");
    check(work, nd, "work");
    check.count(m, "m");
    check(r, 1, "r");
  }
  const f_int len = *n, half = *m;
  if (half <= 0 || len <= 0) return;
  for (f_int i = 0; i < len; ++i) work[i] = x[i];
  if (len == 1) return;  // a single value has nothing to average with
  const double w = 1.0 / (2.0 * half);
  auto e = [&](f_int j) { return extend8_(work, &j, n, r); };
  for (f_int i = 1; i <= len; ++i) {
    double s = work[i - 1];
    for (f_int j = 1; j <= half - 1; ++j) s = (s + e(i - j)) + e(i + j);
    x[i - 1] = ((e(i + half) + e(i - half)) / 2 + s) * w;
  }
}
