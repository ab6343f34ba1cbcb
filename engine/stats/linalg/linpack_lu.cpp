/*
 * linpack_lu.cpp — LU factorisation by Gaussian elimination with partial
 * pivoting (dgefa_), its condition estimate (dgeco_) and solver (dgesl_).
 *
 * Factor layout: U in the upper triangle; below the diagonal of column k
 * the negated multipliers of step k.  Earlier columns are not re-permuted
 * by later interchanges, so the solver applies the interchanges step by
 * step.  Every routine needs n ≥ 1 (the factorisation always writes pivot
 * entry n and reads a(n, n)); a smaller order is refused.
 */
#include "stats/linalg/linpack_lu.h"

#include <cmath>
#include <utility>

#include "core/evaluator/errors.h"
#include "stats/linalg/lapack.h"
#include "stats/linalg/linpack_util.h"

using namespace linpack;

namespace {

void check_order(const char *who, f_int n, f_int lda) {
  if (n < 1 || lda < n)
    S_error("%s: the order (%ld) must be at least 1 and at most the leading dimension (%ld)", who,
            (long)n, (long)lda);
}

}  // namespace

/* LU factorisation; info = last step whose pivot was 0, or 0. */
void dgefa_(double *a, f_int *lda_, f_int *n_, f_int *ipvt, f_int *info) {
  const f_int lda = *lda_, n = *n_;
  check_order("dgefa", n, lda);
  auto A = [&](f_int i, f_int j) -> double & { return *at(a, lda, i, j); };
  *info = 0;
  for (f_int k = 1; k <= n - 1; ++k) {
    f_int len = n - k + 1, rest = n - k;
    f_int l = idamax_(&len, at(a, lda, k, k), &ONE) + k - 1;
    ipvt[k - 1] = l;
    if (A(l, k) == 0) {
      *info = k;
      continue;
    }
    if (l != k) std::swap(A(l, k), A(k, k));
    double t = -1.0 / A(k, k);
    dscal_(&rest, &t, at(a, lda, k + 1, k), &ONE);
    for (f_int j = k + 1; j <= n; ++j) {
      t = A(l, j);
      if (l != k) {
        A(l, j) = A(k, j);
        A(k, j) = t;
      }
      daxpy_(&rest, &t, at(a, lda, k + 1, k), &ONE, at(a, lda, k + 1, j), &ONE);
    }
  }
  ipvt[n - 1] = n;
  if (A(n, n) == 0) *info = n;
}

/* LU factorisation with the reciprocal 1-norm condition estimate. */
void dgeco_(double *a, f_int *lda_, f_int *n_, f_int *ipvt, double *rcond, double *z) {
  const f_int lda = *lda_, n = *n_;
  check_order("dgeco", n, lda);
  auto A = [&](f_int i, f_int j) -> double & { return *at(a, lda, i, j); };
  double anorm = 0;
  for (f_int j = 1; j <= n; ++j) {
    double s = dasum_(n_, at(a, lda, 1, j), &ONE);
    if (s > anorm) anorm = s;
  }
  f_int info = 0;
  dgefa_(a, lda_, n_, ipvt, &info);
  // Uᵀ·w = e, e's signs chosen to make w grow.
  double ek = 1;
  for (f_int j = 0; j < n; ++j) z[j] = 0;
  for (f_int k = 1; k <= n; ++k) {
    if (z[k - 1] != 0) ek = fsign(ek, -z[k - 1]);
    if (std::fabs(ek - z[k - 1]) > std::fabs(A(k, k))) {
      double s = std::fabs(A(k, k)) / std::fabs(ek - z[k - 1]);
      dscal_(n_, &s, z, &ONE);
      ek *= s;
    }
    double wk = ek - z[k - 1], wkm = -ek - z[k - 1];
    double s = std::fabs(wk), sm = std::fabs(wkm);
    if (A(k, k) != 0) {
      wk /= A(k, k);
      wkm /= A(k, k);
    } else {
      wk = 1;
      wkm = 1;
    }
    if (k + 1 <= n) {
      for (f_int j = k + 1; j <= n; ++j) {
        sm += std::fabs(z[j - 1] + wkm * A(k, j));
        z[j - 1] += wk * A(k, j);
        s += std::fabs(z[j - 1]);
      }
      if (s < sm) {
        double t = wkm - wk;
        wk = wkm;
        for (f_int j = k + 1; j <= n; ++j) z[j - 1] += t * A(k, j);
      }
    }
    z[k - 1] = wk;
  }
  double s = 1.0 / dasum_(n_, z, &ONE);
  dscal_(n_, &s, z, &ONE);
  // Lᵀ·y = w.
  for (f_int k = n; k >= 1; --k) {
    if (k < n) {
      f_int rest = n - k;
      z[k - 1] += ddot_(&rest, at(a, lda, k + 1, k), &ONE, z + k, &ONE);
    }
    if (std::fabs(z[k - 1]) > 1) {
      double sc = 1.0 / std::fabs(z[k - 1]);
      dscal_(n_, &sc, z, &ONE);
    }
    f_int l = ipvt[k - 1];
    std::swap(z[l - 1], z[k - 1]);
  }
  s = 1.0 / dasum_(n_, z, &ONE);
  dscal_(n_, &s, z, &ONE);
  double ynorm = 1;
  // L·v = y.
  for (f_int k = 1; k <= n; ++k) {
    f_int l = ipvt[k - 1];
    std::swap(z[l - 1], z[k - 1]);
    double t = z[k - 1];
    if (k < n) {
      f_int rest = n - k;
      daxpy_(&rest, &t, at(a, lda, k + 1, k), &ONE, z + k, &ONE);
    }
    if (std::fabs(z[k - 1]) > 1) {
      double sc = 1.0 / std::fabs(z[k - 1]);
      dscal_(n_, &sc, z, &ONE);
      ynorm *= sc;
    }
  }
  s = 1.0 / dasum_(n_, z, &ONE);
  dscal_(n_, &s, z, &ONE);
  ynorm *= s;
  // U·z = v.
  for (f_int k = n; k >= 1; --k) {
    if (std::fabs(z[k - 1]) > std::fabs(A(k, k))) {
      double sc = std::fabs(A(k, k)) / std::fabs(z[k - 1]);
      dscal_(n_, &sc, z, &ONE);
      ynorm *= sc;
    }
    if (A(k, k) != 0)
      z[k - 1] /= A(k, k);
    else
      z[k - 1] = 1;
    double t = -z[k - 1];
    f_int km1 = k - 1;
    daxpy_(&km1, &t, at(a, lda, 1, k), &ONE, z, &ONE);
  }
  s = 1.0 / dasum_(n_, z, &ONE);
  dscal_(n_, &s, z, &ONE);
  ynorm *= s;
  *rcond = anorm != 0 ? ynorm / anorm : 0.0;
}

/* Solves A·x = b (job 0) or Aᵀ·x = b (job ≠ 0) with the LU factor. */
void dgesl_(double *a, f_int *lda_, f_int *n_, f_int *ipvt, double *b, f_int *job) {
  const f_int lda = *lda_, n = *n_;
  check_order("dgesl", n, lda);
  if (*job == 0) {
    for (f_int k = 1; k <= n - 1; ++k) {
      f_int l = ipvt[k - 1], rest = n - k;
      double t = b[l - 1];
      if (l != k) {
        b[l - 1] = b[k - 1];
        b[k - 1] = t;
      }
      daxpy_(&rest, &t, at(a, lda, k + 1, k), &ONE, b + k, &ONE);
    }
    for (f_int k = n; k >= 1; --k) {
      b[k - 1] /= *at(a, lda, k, k);
      double t = -b[k - 1];
      f_int km1 = k - 1;
      daxpy_(&km1, &t, at(a, lda, 1, k), &ONE, b, &ONE);
    }
  } else {
    for (f_int k = 1; k <= n; ++k) {
      f_int km1 = k - 1;
      double t = ddot_(&km1, at(a, lda, 1, k), &ONE, b, &ONE);
      b[k - 1] = (b[k - 1] - t) / *at(a, lda, k, k);
    }
    for (f_int k = n - 1; k >= 1; --k) {
      f_int rest = n - k;
      b[k - 1] += ddot_(&rest, at(a, lda, k + 1, k), &ONE, b + k, &ONE);
      f_int l = ipvt[k - 1];
      if (l != k) std::swap(b[l - 1], b[k - 1]);
    }
  }
}
