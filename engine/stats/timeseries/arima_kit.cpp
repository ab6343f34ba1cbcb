/*
 * arima_kit.cpp — the small vector, matrix and polynomial routines shared by
 * the ARIMA likelihood, filter and simulation code and by the general
 * state-space filter.  Nothing here checks its arguments: a count of zero or
 * less does nothing.  Every sum runs in increasing index order with one
 * accumulator; matrices are column-ordered and (for the Fortran-convention
 * routines) indexed from 1.
 */
#include <cstdlib>

#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "stats/timeseries/timeseries.h"

namespace ts {

double *dalloc(long n) {
  return static_cast<double *>(S_alloc(n > 0 ? n : 1, sizeof(double), S_evaluator));
}

void vec_a(double *v, long n, double a) {
  for (long i = 0; i < n; i++) v[i] = a;
}
void vec_vec(const double *src, double *dst, long n) {
  for (long i = 0; i < n; i++) dst[i] = src[i];
}
void vecPvec(const double *a, double *b, long n) {
  for (long i = 0; i < n; i++) b[i] += a[i];
}
void vecMvec(const double *a, double *b, long n) {
  for (long i = 0; i < n; i++) b[i] -= a[i];
}
void vecTvec(const double *a, double *b, long n) {
  for (long i = 0; i < n; i++) b[i] *= a[i];
}
void vecDvec(const double *a, double *b, long n) {
  for (long i = 0; i < n; i++) b[i] /= a[i];
}
void vecPa(double *v, long n, double a) {
  for (long i = 0; i < n; i++) v[i] += a;
}
void vecMa(double *v, long n, double a) {
  for (long i = 0; i < n; i++) v[i] -= a;
}
void vecTa(double *v, long n, double a) {
  for (long i = 0; i < n; i++) v[i] *= a;
}
void vecDa(double *v, long n, double a) {
  for (long i = 0; i < n; i++) v[i] /= a;
}

double in_prod(const double *a, const double *b, long n) {
  double s = 0;
  for (long i = 0; i < n; i++) s += a[i] * b[i];
  return s;
}

// Square outer product; callers always pass equal lengths.
void out_prod(const double *a, long na, const double *b, long, double *c) {
  for (long i = 0; i < na; i++)
    for (long j = 0; j < na; j++) c[i * na + j] = a[i] * b[j];
}

// x'Ax reading only the diagonal and the part above it.
double quad_norm_sym(const double *A, const double *x, long n) {
  double diag = 0, off = 0;
  for (long i = 0; i < n; i++) {
    diag += x[i] * x[i] * A[i + i * n];
    for (long j = 0; j < i; j++) off += A[j + i * n] * x[i] * x[j];
  }
  return diag + 2 * off;
}

void nreverse(double *v, long n) {
  for (long i = 0; i < n / 2; i++) {
    double t = v[i];
    v[i] = v[n - 1 - i];
    v[n - 1 - i] = t;
  }
}

long max0(long a, long b) { return a > b ? a : b; }
long min0(long a, long b) { return a < b ? a : b; }

double *m2poly(const double *a, long na, const double *b, long nb) {
  const long nc = na + nb - 1;
  double *c = dalloc(nc);
  for (long k = 0; k < nc; k++) {
    double s = 0;
    for (long j = 0; j < na; j++)
      if (k - j >= 0 && k - j < nb) s += a[j] * b[k - j];
    c[k] = s;
  }
  return c;
}

}  // namespace ts

void ddcopy_(f_int *n, double *x, double *y) {
  for (long i = 0; i < *n; i++) y[i] = x[i];
}

void dsmulv_(f_int *n, double *s, double *v) {
  for (long i = 0; i < *n; i++) v[i] *= *s;
}

// The largest absolute value (not its index) among IV(1..N).
f_int iamax_(f_int *n, f_int *iv) {
  f_int best = std::labs(iv[0]);
  for (long i = 1; i < *n; i++)
    if (std::labs(iv[i]) > best) best = std::labs(iv[i]);
  return best;
}

// C = A·B with column-ordered operands; K <= 0 gives zeros.
void dmatmul_(f_int *lda, f_int *m, f_int *k, double *a, f_int *ldb, f_int *n, double *b,
              f_int *ldc, double *c) {
  for (long i = 0; i < *m; i++)
    for (long j = 0; j < *n; j++) {
      double s = 0;
      for (long l = 0; l < *k; l++) s += a[i + l * *lda] * b[l + j * *ldb];
      c[i + j * *ldc] = s;
    }
}

// C = A·B'.
void dmatout_(f_int *lda, f_int *m, f_int *k, double *a, f_int *ldb, f_int *n, double *b,
              f_int *ldc, double *c) {
  for (long i = 0; i < *m; i++)
    for (long j = 0; j < *n; j++) {
      double s = 0;
      for (long l = 0; l < *k; l++) s += a[i + l * *lda] * b[j + l * *ldb];
      c[i + j * *ldc] = s;
    }
}
