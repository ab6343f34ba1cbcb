/*
 * chol_drop.cpp — Cholesky with dependent-column dropping (dpocp_).
 *
 * The matrix (upper triangle) is factored column by column; when a pivot
 * d = a(j,j) − Σ r(i,j)² falls to tol²·a(j,j) or below, column j is
 * dependent on the ones before it.  sshift_ then moves it to the last
 * position (the columns after it are still untouched, so they simply slide
 * one place up-left) and the factorisation resumes at the same position, so
 * every column is factored once.  The LINPACK condition estimate is then
 * run on the retained factor, relative to the 1-norm of the whole matrix.
 */
#include "stats/linalg/chol_drop.h"

#include <algorithm>
#include <cmath>

#include "core/evaluator/errors.h"
#include "stats/linalg/chol_estimate.h"
#include "stats/linalg/lapack.h"
#include "stats/linalg/linpack_util.h"

using namespace linpack;

/* Factors columns k..n (1..k−1 already factored); stops at the first
 * column whose pivot is at or below its tolerance (info = that column). */
void dpofa1_(double *a, f_int *lda_, f_int *n_, f_int *k_, double *tolv, f_int *info) {
  const f_int lda = *lda_, n = *n_, k = *k_;
  for (f_int j = k; j <= n; ++j) {
    *info = j;
    double *aj = at(a, lda, 1, j);
    double s = 0;
    for (f_int i = 1; i <= j - 1; ++i) {
      f_int im1 = i - 1;
      double t = (aj[i - 1] - ddot_(&im1, at(a, lda, 1, i), &ONE, aj, &ONE)) / *at(a, lda, i, i);
      aj[i - 1] = t;
      s += t * t;
    }
    double d = aj[j - 1] - s;
    aj[j - 1] = d > 0 ? std::sqrt(d) : 0.0;
    if (d <= tolv[j - 1]) return;
  }
  *info = 0;
}

/* Moves column k of a partly factored matrix of order p to position p. */
void sshift_(double *a, f_int *lda_, f_int *p_, f_int *k_, f_int *pivot) {
  const f_int lda = *lda_, p = *p_, k = *k_;
  if (k >= p) return;
  auto A = [&](f_int i, f_int j) -> double & { return *at(a, lda, i, j); };
  std::rotate(pivot + (k - 1), pivot + k, pivot + p);
  for (f_int i = 1; i <= k - 1; ++i) {  // the finished rows: rotate columns k..p
    double t = A(i, k);
    for (f_int c = k; c < p; ++c) A(i, c) = A(i, c + 1);
    A(i, p) = t;
  }
  A(k, p) = A(k, k);
  for (f_int j = k + 1; j <= p; ++j) {  // the untouched block moves up-left
    for (f_int c = j; c <= p; ++c) A(j - 1, c - 1) = A(j, c);
    A(j, p) = 0;
  }
}

/* Cholesky dropping dependent columns, with a condition estimate. */
void dpocp_(double *a, f_int *lda_, f_int *n_, double *rcond, double *z, double *tolv,
            float *tol_, f_int *info, f_int *pivot) {
  const f_int lda = *lda_;
  f_int n = *n_;
  if (n < 0 || lda < std::max<f_int>(n, 1))
    S_error("dpocp: invalid order %ld for leading dimension %ld", (long)n, (long)lda);
  const double tol = *tol_;
  for (f_int j = 1; j <= n; ++j) {
    pivot[j - 1] = j;
    tolv[j - 1] = tol * (tol * *at(a, lda, j, j));
    z[j - 1] = dasum_(&j, at(a, lda, 1, j), &ONE);
    for (f_int i = 1; i <= j - 1; ++i) {
      z[i - 1] += std::fabs(*at(a, lda, i, j));
      *at(a, lda, j, i) = 0;
    }
  }
  double anorm = 0;
  for (f_int j = 0; j < n; ++j)
    if (z[j] > anorm) anorm = z[j];
  f_int k = 1;
  *info = 0;
  while (n >= k) {
    dpofa1_(a, lda_, &n, &k, tolv, info);
    if (*info == 0) break;
    f_int f = *info;
    k = f;
    *info = 0;
    if (f < n) {
      sshift_(a, lda_, &n, &f, pivot);
      std::rotate(tolv + (f - 1), tolv + f, tolv + n);
    }
    --n;
  }
  *n_ = n;
  // With every column dropped there is nothing to estimate: report 0, not
  // the +Inf that the empty normalising sums would give.
  *rcond = n > 0 ? chol_rcond_estimate(a, lda, n, anorm, z) : 0.0;
}
