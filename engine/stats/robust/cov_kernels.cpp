/*
 * cov_kernels.cpp — zeroing, scaling and copying of double matrices for the
 * covariance estimators and the classical cross-product routine, the sweep
 * operator whose pivots multiply to the determinant, and Hoare's FIND.
 */
#include "stats/robust/cov_kernels.h"

void tovancovinit_(double *a, f_int *n, f_int *p) {
  if (*n < 1 || *p < 1) return;
  const f_int total = *n * *p;
  for (f_int i = 0; i < total; ++i) a[i] = 0.0;
}

void tovancovmulmat_(double *a, f_int *n, f_int *p, double *f) {
  if (*n < 1 || *p < 1) return;
  const f_int total = *n * *p;
  for (f_int i = 0; i < total; ++i) a[i] *= *f;
}

void tovancovcopy_(double *a, double *b, f_int *n, f_int *p) {
  if (*n < 1 || *p < 1) return;
  const f_int total = *n * *p;
  for (f_int i = 0; i < total; ++i) b[i] = a[i];
}

// Sweep on pivot k: row k divided by the pivot, the other rows reduced by it.
void tovancovsweep_(double *a, f_int *p, f_int *k) {
  const f_int P = *p, K = *k - 1;
  auto A = [&](f_int i, f_int j) -> double & { return a[i + j * P]; };
  const double d = A(K, K);
  for (f_int j = 0; j < P; ++j) A(K, j) /= d;
  for (f_int i = 0; i < P; ++i) {
    if (i == K) continue;
    const double b = A(i, K);
    for (f_int j = 0; j < P; ++j) A(i, j) -= b * A(K, j);
    A(i, K) = -b / d;
  }
  A(K, K) = 1.0 / d;
}

// Hoare's FIND on a(1..n) for position k.
void tovanfindqs_(double *a, f_int *n, f_int *k, double *v) {
  double *x = a - 1;
  const f_int kk = *k;
  if (*n > 1) {
    f_int l = 1, r = *n;
    while (l < r) {
      const double w = x[kk];
      f_int i = l, j = r;
      do {
        while (x[i] < w) ++i;
        while (w < x[j]) --j;
        if (i <= j) {
          const double t = x[i];
          x[i] = x[j];
          x[j] = t;
          ++i;
          --j;
        }
      } while (i <= j);
      if (j < kk) l = i;
      if (kk < i) r = j;
    }
  }
  *v = x[kk];
}
