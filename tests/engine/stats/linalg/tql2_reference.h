// Straightforward implicit QL with vectors: every rotation is applied to its whole pair of
// columns of z before the next one is formed. The blocked tql2_ must match it bit for bit.
#pragma once

#include <cmath>
#include <utility>

#include "stats/linalg/eispack.h"

namespace tql2_reference {

// Row and column count from 1: with nm = 5, row 1 of column 2 is z[5].
inline double &zat(double *z, f_int nm, f_int r, f_int c) { return z[(r - 1) + (c - 1) * nm]; }
inline double sgn(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

inline void tql2(f_int nm, f_int n, double *d, double *e, double *z, f_int *ierr) {
  *ierr = 0;
  if (n <= 1) return;
  // Moves the couplings down one slot, so e[i - 1] links rows i and i + 1 and e[n - 1] is a zero
  // end mark.
  for (f_int i = 2; i <= n; ++i) e[i - 2] = e[i - 1];
  double f = 0, tst1 = 0, one = 1.0;
  e[n - 1] = 0;
  for (f_int l = 1; l <= n; ++l) {
    int j = 0;
    const double hl = std::fabs(d[l - 1]) + std::fabs(e[l - 1]);
    if (tst1 < hl) tst1 = hl;
    for (;;) {
      f_int m = l;
      // An entry counts as zero once adding it leaves tst1, the largest magnitude so far,
      // unchanged.
      for (; m < n; ++m)
        if (tst1 + std::fabs(e[m - 1]) == tst1) break;
      if (m == l) break;
      // After 30 sweeps the return leaves d unsorted, and entries from l on still lack the shift
      // f.
      if (j == 30) {
        *ierr = l;
        return;
      }
      ++j;
      const f_int l1 = l + 1;
      double g = d[l - 1];
      double p = (d[l1 - 1] - g) / (2.0 * e[l - 1]);
      double r = pythag_(&p, &one);
      d[l - 1] = e[l - 1] / (p + sgn(r, p));
      d[l1 - 1] = e[l - 1] * (p + sgn(r, p));
      const double dl1 = d[l1 - 1];
      double h = g - d[l - 1];
      // The two leading entries already include this shift; f sums the shifts so d[l - 1] can be
      // restored on convergence.
      for (f_int i = l1 + 1; i <= n; ++i) d[i - 1] -= h;
      f += h;
      p = d[m - 1];
      double c = 1, c2 = 1, c3 = 1, s = 0, s2 = 0;
      const double el1 = e[l1 - 1];
      // Runs upwards from the split; e[i - 1] must be read before the next pass overwrites it.
      for (f_int i = m - 1; i >= l; --i) {
        c3 = c2;
        c2 = c;
        s2 = s;
        g = c * e[i - 1];
        h = c * p;
        r = pythag_(&p, &e[i - 1]);
        e[i] = s * r;
        s = e[i - 1] / r;
        c = p / r;
        p = c * d[i - 1] - s * g;
        d[i] = h + s * (c * g + s * d[i - 1]);
        double *zi = &zat(z, nm, 1, i), *zi1 = &zat(z, nm, 1, i + 1);
        for (f_int k = 0; k < n; ++k) {
          // Both updates need the old zi1[k]; their operation order affects the final bits.
          const double t = zi1[k];
          zi1[k] = s * zi[k] + c * t;
          zi[k] = c * zi[k] - s * t;
        }
      }
      p = -s * s2 * c3 * el1 * e[l - 1] / dl1;
      e[l - 1] = s * p;
      d[l - 1] = c * p;
    }
    d[l - 1] += f;
  }
  // Selection sort into ascending order, swapping each vector along with its eigenvalue.
  for (f_int ii = 2; ii <= n; ++ii) {
    const f_int i = ii - 1;
    f_int k = i;
    double p = d[i - 1];
    for (f_int jj = ii; jj <= n; ++jj)
      if (d[jj - 1] < p) {
        k = jj;
        p = d[jj - 1];
      }
    if (k != i) {
      d[k - 1] = d[i - 1];
      d[i - 1] = p;
      for (f_int r = 1; r <= n; ++r) std::swap(zat(z, nm, r, i), zat(z, nm, r, k));
    }
  }
}

}  // namespace tql2_reference
