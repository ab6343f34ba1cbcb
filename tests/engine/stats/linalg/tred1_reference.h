// Straightforward Householder tridiagonalisation without accumulation (single or double
// precision), one column at a time: every dot product and update in its plain loop order.
// The tred1_ / stred1_ that work on several columns at once must match it bit for bit.
#pragma once

#include <cmath>

#include "stats/linalg/eispack.h"

namespace tred1_reference {

template <class T>
inline void tred1(f_int nm, f_int n, T *a, T *d, T *e, T *e2) {
  auto A = [&](f_int i, f_int j) -> T & { return a[(i - 1) + (j - 1) * nm]; };
  for (f_int i = 1; i <= n; ++i) e2[i - 1] = A(i, i);
  for (f_int i = n; i >= 1; --i) {
    const f_int l = i - 1;
    const T orig = e2[i - 1];
    T scale = 0;
    for (f_int k = 1; k <= l; ++k) {
      d[k - 1] = A(i, k);
      scale += std::fabs(d[k - 1]);
    }
    if (l < 1 || scale == 0) {
      e[i - 1] = 0;
      e2[i - 1] = 0;
    } else {
      T h = 0;
      for (f_int k = 0; k < l; ++k) {
        d[k] /= scale;
        h += d[k] * d[k];
      }
      e2[i - 1] = scale * scale * h;
      T f = d[l - 1];
      T g = -std::copysign(std::sqrt(h), f);
      e[i - 1] = scale * g;
      h -= f * g;
      d[l - 1] = f - g;
      if (l > 1) {
        for (f_int j = 0; j < l; ++j) e[j] = 0;
        for (f_int j = 1; j <= l; ++j) {  // p = A u over the lower triangle, by columns
          const T *col = &A(1, j);
          f = d[j - 1];
          g = e[j - 1] + col[j - 1] * f;
          for (f_int k = j + 1; k <= l; ++k) {
            g += col[k - 1] * d[k - 1];
            e[k - 1] += col[k - 1] * f;
          }
          e[j - 1] = g;
        }
        f = 0;
        for (f_int j = 0; j < l; ++j) {
          e[j] /= h;
          f += e[j] * d[j];
        }
        const T hh = f / (h + h);
        for (f_int j = 0; j < l; ++j) e[j] -= hh * d[j];
        for (f_int j = 1; j <= l; ++j) {  // A := A - u q' - q u'
          T *col = &A(1, j);
          f = d[j - 1];
          g = e[j - 1];
          for (f_int k = j; k <= l; ++k) col[k - 1] -= f * e[k - 1] + g * d[k - 1];
        }
      }
      for (f_int k = 1; k <= l; ++k) A(i, k) = d[k - 1] * scale;  // the transformation
    }
    d[i - 1] = A(i, i);  // the reduced diagonal; a gets its own back
    A(i, i) = orig;
  }
}

}  // namespace tred1_reference
