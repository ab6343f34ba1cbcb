// Straightforward Householder tridiagonalisation with accumulation, one column at a time:
// every dot product and every update in its plain loop order. The tred2_ that works on
// several columns at once must match it bit for bit.
#pragma once

#include <cmath>

#include "stats/linalg/eispack.h"

namespace tred2_reference {

inline double &zat(double *z, f_int nm, f_int r, f_int c) { return z[(r - 1) + (c - 1) * nm]; }

inline void tred2(f_int nm, f_int n, double *a, double *d, double *e, double *z) {
  if (n < 1) return;
  // Working matrix: upper triangle of z holds the transposed lower triangle of a.
  for (f_int j = 1; j <= n; ++j)
    for (f_int k = 1; k <= j; ++k) zat(z, nm, k, j) = zat(a, nm, j, k);
  for (f_int i = n; i >= 2; --i) {
    const f_int l = i - 1;
    double *u = &zat(z, nm, 1, i);  // row i of the active matrix, contiguous
    double scale = 0;
    for (f_int k = 0; k < l; ++k) scale += std::fabs(u[k]);
    if (l < 2 || scale == 0) {
      e[i - 1] = u[l - 1];
      d[i - 1] = 0;  // no transformation at this step
      continue;
    }
    double h = 0;
    for (f_int k = 0; k < l; ++k) {
      u[k] /= scale;
      h += u[k] * u[k];
    }
    double f = u[l - 1];
    double g = -std::copysign(std::sqrt(h), f);
    e[i - 1] = scale * g;
    h -= f * g;
    u[l - 1] = f - g;
    // p = A u / h into e(1..l), symmetric product over the upper triangle.
    for (f_int j = 0; j < l; ++j) e[j] = 0;
    for (f_int j = 1; j <= l; ++j) {
      const double *col = &zat(z, nm, 1, j);
      const double uj = u[j - 1];
      double s = 0;
      for (f_int k = 0; k < j - 1; ++k) {
        s += col[k] * u[k];
        e[k] += col[k] * uj;
      }
      e[j - 1] += s + col[j - 1] * uj;
    }
    f = 0;
    for (f_int j = 0; j < l; ++j) {
      e[j] /= h;
      f += e[j] * u[j];
    }
    const double hh = f / (h + h);
    for (f_int j = 0; j < l; ++j) e[j] -= hh * u[j];
    for (f_int j = 1; j <= l; ++j) {  // A := A - u q' - q u'
      double *col = &zat(z, nm, 1, j);
      const double uj = u[j - 1], qj = e[j - 1];
      for (f_int k = 0; k < j; ++k) col[k] -= u[k] * qj + e[k] * uj;
    }
    d[i - 1] = h;  // u (scaled) stays in column i, h in d(i)
  }
  d[0] = 0;
  e[0] = 0;
  // Accumulate Q = P(n) ... P(2) into z, leading blocks first.
  for (f_int i = 1; i <= n; ++i) {
    const f_int l = i - 1;
    const double h = d[i - 1];
    if (h != 0) {
      const double *u = &zat(z, nm, 1, i);
      for (f_int j = 1; j <= l; ++j) {
        double *col = &zat(z, nm, 1, j);
        double g = 0;
        for (f_int k = 0; k < l; ++k) g += u[k] * col[k];
        g /= h;
        for (f_int k = 0; k < l; ++k) col[k] -= g * u[k];
      }
    }
    d[i - 1] = zat(z, nm, i, i);
    zat(z, nm, i, i) = 1;
    for (f_int j = 1; j <= l; ++j) {
      zat(z, nm, i, j) = 0;
      zat(z, nm, j, i) = 0;
    }
  }
}

}  // namespace tred2_reference
