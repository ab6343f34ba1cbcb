/*
 * householder.cpp — small double-precision Householder QR with column
 * pivoting: decomposition (dhouse_), least-squares solve (bhouse_), inverse
 * of a single-precision matrix (ihouse_), and the conversion and dot-product
 * helpers.  Data come in and go out in single precision; the arithmetic in
 * between is double.  All storage belongs to the caller.
 */
#include <cmath>

#include "core/s_types.h"

S_EXPORT void dhouse_(f_int *n, f_int *p, double *x, f_int *ipvt, double *s, double *d,
                      f_int *info);
S_EXPORT void bhouse_(f_int *n, f_int *p, double *x, f_int *ipvt, double *d, double *y,
                      float *b);
S_EXPORT void ihouse_(float *a, f_int *n, double *x, f_int *ipvt, double *s, double *d,
                      double *y, f_int *info, float *b);
S_EXPORT void rltodb_(float *a, f_int *n, f_int *p, double *d);
S_EXPORT double ddotv_(double *x, f_int *n, double *y);
S_EXPORT double ddotm_(double *a, f_int *i, f_int *lda, f_int *m, double *v);

namespace {
// Absolute tolerance: the single-precision 1.2e-38 widened to double.
const double tau = (double)1.2e-38f;
}  // namespace

void rltodb_(float *a, f_int *n, f_int *p, double *d) {
  for (f_int k = 0; k < *n * *p; ++k) d[k] = a[k];
}

double ddotv_(double *x, f_int *n, double *y) {
  double s = 0;
  for (f_int i = 0; i < *n; ++i) s += x[i] * y[i];
  return s;
}

double ddotm_(double *a, f_int *i, f_int *lda, f_int *m, double *v) {
  const f_int I = *i, L = *lda, M = *m;
  if (L < 1 || M < 1 || I < 1 || I > L) return 0;
  double s = 0;
  for (f_int j = 0; j < M; ++j) s += a[(I - 1) + j * L] * v[j];
  return s;
}

void dhouse_(f_int *n, f_int *p, double *x, f_int *ipvt, double *s, double *d, f_int *info) {
  const f_int N = *n, P = *p;
  *info = 1;
  if (P < 1) {
    *info = 0;
    return;
  }
  auto X = [&](f_int i, f_int j) -> double & { return x[i + j * N]; };
  for (f_int j = 0; j < P; ++j) {
    double t = 0;
    for (f_int i = 0; i < N; ++i) t += X(i, j) * X(i, j);
    s[j] = t;
    if (t <= tau) return;
    ipvt[j] = j + 1;
  }
  for (f_int k = 0; k < P; ++k) {
    if (k < P - 1) {  // pivot: the first strictly largest remaining column
      f_int l = k;
      double big = s[k];
      for (f_int j = k + 1; j < P; ++j)
        if (s[j] > big) {
          big = s[j];
          l = j;
        }
      if (l != k) {
        const f_int ti = ipvt[k];
        ipvt[k] = ipvt[l];
        ipvt[l] = ti;
        s[l] = s[k];
        s[k] = big;
        for (f_int i = 0; i < N; ++i) {
          const double t = X(i, k);
          X(i, k) = X(i, l);
          X(i, l) = t;
        }
      }
    }
    double sigma = 0;
    for (f_int i = k; i < N; ++i) sigma += X(i, k) * X(i, k);
    if (sigma <= tau) return;
    const double alpha = X(k, k);
    d[k] = std::signbit(alpha) ? std::sqrt(sigma) : -std::sqrt(sigma);
    const double h = sigma - d[k] * alpha;
    if (std::fabs(h) <= tau) return;
    X(k, k) = alpha - d[k];
    const double rh = 1 / h;
    for (f_int j = k + 1; j < P; ++j) {
      double t = 0;
      for (f_int i = k; i < N; ++i) t += X(i, k) * X(i, j);
      const double g = rh * t;
      for (f_int i = k; i < N; ++i) X(i, j) -= g * X(i, k);
      s[j] -= X(k, j) * X(k, j);
    }
    if (std::fabs(d[k]) <= tau) return;
    if (std::fabs(d[k] * X(k, k)) <= tau) return;
  }
  *info = 0;
}

void bhouse_(f_int *n, f_int *p, double *x, f_int *ipvt, double *d, double *y, float *b) {
  const f_int N = *n, P = *p;
  auto X = [&](f_int i, f_int j) -> double & { return x[i + j * N]; };
  for (f_int k = 0; k < P; ++k) {
    double t = 0;
    for (f_int i = k; i < N; ++i) t += X(i, k) * y[i];
    const double c = t / (d[k] * X(k, k));
    for (f_int i = k; i < N; ++i) y[i] = c * X(i, k) + y[i];
  }
  y[P - 1] /= d[P - 1];
  for (f_int k = P - 2; k >= 0; --k) {
    f_int row = k + 1, cnt = P - k - 1;
    // Row k of R beyond the diagonal, starting at column k + 1.
    y[k] = (y[k] - ddotm_(&X(0, k + 1), &row, n, &cnt, &y[k + 1])) / d[k];
  }
  for (f_int k = 0; k < P; ++k) b[ipvt[k] - 1] = (float)y[k];
}

void ihouse_(float *a, f_int *n, double *x, f_int *ipvt, double *s, double *d, double *y,
             f_int *info, float *b) {
  const f_int N = *n;
  *info = -1;
  if (N < 1) return;
  rltodb_(a, n, n, x);
  dhouse_(n, n, x, ipvt, s, d, info);
  if (*info >= 1) {
    *info = 1;
    return;
  }
  for (f_int j = 0; j < N; ++j) {
    for (f_int i = 0; i < N; ++i) y[i] = i == j ? 1.0 : 0.0;
    bhouse_(n, n, x, ipvt, d, y, b + j * N);
  }
}
