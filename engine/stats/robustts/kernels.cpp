/*
 * kernels.cpp — single-precision building blocks of the robust filter,
 * smoother and autoregression: psi functions and their derivatives,
 * centring, element-wise sums, products accumulated in double precision,
 * and packing of symmetric matrices.  No allocation, no checks: a count
 * below 1 does nothing.
 */
#include <cmath>

#include "core/s_types.h"

S_EXPORT float psi_(float *x, float *a, float *b, f_int *code);
S_EXPORT float psiprm_(float *x, float *a, float *b, f_int *code);
S_EXPORT void center_(float *x, f_int *n, float *c);
S_EXPORT void amb_(float *a, float *b, float *e, f_int *m, f_int *n);
S_EXPORT void apb_(float *a, float *b, float *e, f_int *m, f_int *n);
S_EXPORT void apbc_(float *a, float *b, float *c, float *d, f_int *m, f_int *n);
S_EXPORT void axb_(float *a, float *b, float *e, f_int *l, f_int *m, f_int *n);
S_EXPORT void axbt_(float *a, float *b, float *e, f_int *l, f_int *m, f_int *n);
S_EXPORT void putsym_(float *a, f_int *n, float *v);
S_EXPORT void getsym_(float *a, f_int *n, float *v);

// psi: 1 two-part redescending (knee a, rejection b), 2 Huber at a*b, 3 bisquare at a*b.
float psi_(float *x, float *a, float *b, f_int *code) {
  const float X = *x, A = *a, B = *b;
  if (!(A > 0) || !(B > 0) || *code < 1 || *code > 3) return X;
  if (*code == 1) {
    if (std::fabs(X) <= A) return X;
    if (X > A && X <= B) return A * (B - X) / (B - A);
    if (X >= -B && X < -A) return -((X + B) * A / (B - A));
    return 0.0f;
  }
  if (*code == 2) {
    if (std::fabs(X / B) <= A) return X;
    return X < 0 ? -(B * A) : B * A;
  }
  const float ab = A * B, u = X / ab;
  if (std::fabs(u) < 1) return X * (1 - u * u) * (1 - u * u);
  return 0.0f;
}

// Derivative of psi; 0 (not 1) for the identity fallback.
float psiprm_(float *x, float *a, float *b, f_int *code) {
  const float A = *a, B = *b, t = std::fabs(*x);
  if (!(A > 0) || !(B > 0) || *code < 1 || *code > 3) return 0.0f;
  if (*code == 1) {
    if (t <= A) return 1.0f;
    if (t <= B) return -(A / (B - A));
    return 0.0f;
  }
  if (*code == 2) return t / B <= A ? 1.0f : 0.0f;
  const float ab = A * B, u = t / ab, u2 = u * u;
  if (u2 < 1) return (u2 * -5.0f + 1.0f) * (1.0f - u2);
  return 0.0f;
}

void center_(float *x, f_int *n, float *c) {
  const float cc = *c;
  for (f_int i = 0; i < *n; ++i) x[i] -= cc;
}

void amb_(float *a, float *b, float *e, f_int *m, f_int *n) {
  if (*m < 1 || *n < 1) return;
  for (f_int k = 0; k < *m * *n; ++k) a[k] = b[k] - e[k];
}

void apb_(float *a, float *b, float *e, f_int *m, f_int *n) {
  if (*m < 1 || *n < 1) return;
  for (f_int k = 0; k < *m * *n; ++k) a[k] = b[k] + e[k];
}

void apbc_(float *a, float *b, float *c, float *d, f_int *m, f_int *n) {
  if (*m < 1 || *n < 1) return;
  const float cc = *c;
  for (f_int k = 0; k < *m * *n; ++k) a[k] = cc * d[k] + b[k];
}

// A (l by n) := B (l by m) E (m by n); single products summed in double.
void axb_(float *a, float *b, float *e, f_int *l, f_int *m, f_int *n) {
  const f_int L = *l, M = *m, N = *n;
  if (L < 1 || N < 1) return;
  for (f_int j = 0; j < N; ++j)
    for (f_int i = 0; i < L; ++i) {
      double s = 0;
      for (f_int k = 0; k < M; ++k) s += (double)(b[i + k * L] * e[k + j * M]);
      a[i + j * L] = (float)s;
    }
}

// A (l by n) := B (l by m) E' with E n by m.
void axbt_(float *a, float *b, float *e, f_int *l, f_int *m, f_int *n) {
  const f_int L = *l, M = *m, N = *n;
  if (L < 1 || N < 1) return;
  for (f_int j = 0; j < N; ++j)
    for (f_int i = 0; i < L; ++i) {
      double s = 0;
      for (f_int k = 0; k < M; ++k) s += (double)(b[i + k * L] * e[j + k * N]);
      a[i + j * L] = (float)s;
    }
}

// Packed form: the diagonal, then row by row the elements left of it.
void putsym_(float *a, f_int *n, float *v) {
  const f_int N = *n;
  f_int k = 0;
  for (f_int i = 0; i < N; ++i) v[k++] = a[i + i * N];
  for (f_int j = 1; j < N; ++j)
    for (f_int i = 0; i < j; ++i) v[k++] = a[j + i * N];
}

void getsym_(float *a, f_int *n, float *v) {
  const f_int N = *n;
  f_int k = 0;
  for (f_int i = 0; i < N; ++i) a[i + i * N] = v[k++];
  for (f_int j = 1; j < N; ++j)
    for (f_int i = 0; i < j; ++i) {
      a[j + i * N] = v[k];
      a[i + j * N] = v[k++];
    }
}
