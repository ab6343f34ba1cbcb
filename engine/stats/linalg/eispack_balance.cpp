/*
 * eispack_balance.cpp — balancing of real and complex general matrices and
 * the matching back-transformations (balanc_, balbak_, cbal_, cbabk2_).
 *
 * Design: one routine serves both: the imaginary array is null for a real
 * matrix, and the magnitude of an element is |re| + |im|.  Rows, then
 * columns, whose off-diagonal part within the current range is zero are
 * permuted out of the range (isolating eigenvalues); the range low..igh is
 * then scaled by powers of 16 until a pass changes nothing.  An index whose
 * row or column sum is not finite is skipped, so NaN or infinite input
 * cannot keep the scaling loops running.
 */
#include "stats/linalg/eispack.h"

#include <cmath>
#include <utility>

namespace {

inline double &at(double *a, f_int nm, f_int i, f_int j) { return a[(i - 1) + (j - 1) * nm]; }

inline double mag(const double *ar, const double *ai, f_int nm, f_int i, f_int j) {
  const f_int o = (i - 1) + (j - 1) * nm;
  return ai ? std::fabs(ar[o]) + std::fabs(ai[o]) : std::fabs(ar[o]);
}

// Exchanges row/column j with m (columns over rows 1..l, rows over columns k..n).
void exchange(double *ar, double *ai, f_int nm, f_int n, f_int j, f_int m, f_int k, f_int l,
              double *scale) {
  scale[m - 1] = static_cast<double>(j);
  if (j == m) return;
  for (f_int i = 1; i <= l; ++i) {
    std::swap(at(ar, nm, i, j), at(ar, nm, i, m));
    if (ai) std::swap(at(ai, nm, i, j), at(ai, nm, i, m));
  }
  for (f_int i = k; i <= n; ++i) {
    std::swap(at(ar, nm, j, i), at(ar, nm, m, i));
    if (ai) std::swap(at(ai, nm, j, i), at(ai, nm, m, i));
  }
}

void balance(f_int nm, f_int n, double *ar, double *ai, f_int *low, f_int *igh, double *scale) {
  const double radix = 16.0, b2 = radix * radix;
  f_int k = 1, l = n;
  if (n < 1) {
    *low = 1;
    *igh = 0;
    return;
  }
  // Rows isolating an eigenvalue go to the bottom.
  bool again = true;
  while (again) {
    again = false;
    for (f_int j = l; j >= 1; --j) {
      bool isolated = true;
      for (f_int i = 1; i <= l && isolated; ++i)
        if (i != j && mag(ar, ai, nm, j, i) != 0) isolated = false;
      if (!isolated) continue;
      exchange(ar, ai, nm, n, j, l, k, l, scale);
      if (l == 1) {
        *low = k;
        *igh = l;
        return;
      }
      --l;
      again = true;
      break;
    }
  }
  // Columns isolating an eigenvalue go to the left.
  again = true;
  while (again) {
    again = false;
    for (f_int j = k; j <= l; ++j) {
      bool isolated = true;
      for (f_int i = k; i <= l && isolated; ++i)
        if (i != j && mag(ar, ai, nm, i, j) != 0) isolated = false;
      if (!isolated) continue;
      exchange(ar, ai, nm, n, j, k, k, l, scale);
      ++k;
      again = true;
      break;
    }
  }
  for (f_int i = k; i <= l; ++i) scale[i - 1] = 1.0;
  // Scale rows and columns of k..l by powers of the radix until nothing changes.
  bool noconv = true;
  for (int pass = 0; noconv && pass < 10000; ++pass) {
    noconv = false;
    for (f_int i = k; i <= l; ++i) {
      double c = 0, r = 0;
      for (f_int j = k; j <= l; ++j) {
        if (j == i) continue;
        c += mag(ar, ai, nm, j, i);
        r += mag(ar, ai, nm, i, j);
      }
      if (c == 0 || r == 0) continue;
      if (!std::isfinite(c) || !std::isfinite(r)) continue;  // would never settle
      double g = r / radix, f = 1, s = c + r;
      while (c < g) {
        f *= radix;
        c *= b2;
      }
      g = r * radix;
      while (c >= g) {
        f /= radix;
        c /= b2;
      }
      if ((c + r) / f >= 0.95 * s) continue;
      g = 1.0 / f;
      scale[i - 1] *= f;
      noconv = true;
      for (f_int j = k; j <= n; ++j) {
        at(ar, nm, i, j) *= g;
        if (ai) at(ai, nm, i, j) *= g;
      }
      for (f_int j = 1; j <= l; ++j) {
        at(ar, nm, j, i) *= f;
        if (ai) at(ai, nm, j, i) *= f;
      }
    }
  }
  *low = k;
  *igh = l;
}

void back_balance(f_int nm, f_int n, f_int low, f_int igh, const double *scale, f_int m,
                  double *zr, double *zi) {
  if (m < 1 || n < 1) return;
  if (igh != low)
    for (f_int i = low; i <= igh; ++i) {
      const double s = scale[i - 1];
      for (f_int j = 1; j <= m; ++j) {
        at(zr, nm, i, j) *= s;
        if (zi) at(zi, nm, i, j) *= s;
      }
    }
  for (f_int ii = 1; ii <= n; ++ii) {
    f_int i = ii;
    if (i >= low && i <= igh) continue;
    if (i < low) i = low - ii;
    const double sk = scale[i - 1];
    if (!(sk >= 1 && sk <= static_cast<double>(n))) continue;  // not an interchange record
    const f_int k = static_cast<f_int>(sk);
    if (k == i) continue;
    for (f_int j = 1; j <= m; ++j) {
      std::swap(at(zr, nm, i, j), at(zr, nm, k, j));
      if (zi) std::swap(at(zi, nm, i, j), at(zi, nm, k, j));
    }
  }
}

}  // namespace

S_EXPORT void balanc_(f_int *nm, f_int *n, double *a, f_int *low, f_int *igh, double *scale) {
  balance(*nm, *n, a, nullptr, low, igh, scale);
}

S_EXPORT void cbal_(f_int *nm, f_int *n, double *ar, double *ai, f_int *low, f_int *igh,
                    double *scale) {
  balance(*nm, *n, ar, ai, low, igh, scale);
}

S_EXPORT void balbak_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *scale, f_int *m,
                      double *z) {
  back_balance(*nm, *n, *low, *igh, scale, *m, z, nullptr);
}

S_EXPORT void cbabk2_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *scale, f_int *m,
                      double *zr, double *zi) {
  back_balance(*nm, *n, *low, *igh, scale, *m, zr, zi);
}
