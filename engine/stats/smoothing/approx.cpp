/*
 * approx.cpp — linear or step interpolation of a function given at sorted
 * abscissae.  The new points are visited in ascending order through the
 * ordering permutation of a sorted copy, so one forward scan of the data
 * serves them all; results are written back in the callers' order.
 */
#include "core/interface/fortran_util.h"
#include "stats/smoothing/smoothing.h"

void approx8_(double *x, double *y, f_int *n_, double *xout, f_int *m_, f_int *rule_, double *f,
              double *yout, f_int *order) {
  const f_int n = *n_, m = *m_;
  if (m < 1) return;
  // new points already in order need no sort: their permutation is the identity
  bool sorted = true;
  for (f_int j = 1; j < m && sorted; ++j) sorted = xout[j - 1] <= xout[j];
  if (sorted) {
    for (f_int j = 0; j < m; ++j) order[j] = j + 1;
  } else {
    for (f_int j = 0; j < m; ++j) yout[j] = xout[j];
    sortl8_(yout, m_, order);
  }
  if (n < 1) {  // no data: nothing to interpolate from
    for (f_int j = 0; j < m; ++j) vsmooth::set_na(&yout[j]);
    return;
  }
  // one point cannot be extrapolated linearly: it serves as the nearest end
  const f_int rule = (*rule_ == 3 && n < 2) ? 2 : *rule_;
  f_int i = 1;  // 1-based position in the data
  auto X = [&](f_int k) { return x[k - 1]; };
  auto Y = [&](f_int k) { return y[k - 1]; };
  for (f_int j = 0; j < m; ++j) {
    const f_int k = order[j] - 1;
    const double v = xout[k];
    while (i < n && v > X(i)) ++i;
    if (v == X(i)) {
      yout[k] = Y(i);
    } else if (i == 1) {
      if (rule == 1) vsmooth::set_na(&yout[k]);
      else if (rule == 2) yout[k] = Y(1);
      else yout[k] = Y(1) + (v - X(1)) * (Y(2) - Y(1)) / (X(2) - X(1));
    } else if (i == n && v > X(n)) {
      if (rule == 1) vsmooth::set_na(&yout[k]);
      else if (rule == 2) yout[k] = Y(n);
      else yout[k] = Y(n) + (v - X(n)) * (Y(n) - Y(n - 1)) / (X(n) - X(n - 1));
    } else {
      const double a = *f < 0 ? (v - X(i - 1)) / (X(i) - X(i - 1)) : *f;
      yout[k] = (1 - a) * Y(i - 1) + a * Y(i);
    }
  }
}
