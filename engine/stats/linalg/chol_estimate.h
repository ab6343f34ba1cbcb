/*
 * chol_estimate.h — LINPACK's reciprocal condition estimate for a Cholesky
 * factor R (A = Rᵀ·R, R in the upper triangle), shared by dpoco_ and dpocp_.
 *
 * Four triangular solves: Rᵀ·w = e with e's signs chosen to make w grow,
 * R·y = w, Rᵀ·v = y, R·z = v, rescaling to avoid overflow; the estimate is
 * ‖z‖/(‖A‖·‖y‖).  Internal: every includer gets its own copy.
 */
#ifndef VOREL_STATS_LINALG_CHOL_ESTIMATE_H
#define VOREL_STATS_LINALG_CHOL_ESTIMATE_H

#include <cmath>

#include "stats/linalg/linpack_util.h"

static inline double chol_rcond_estimate(double *a, f_int lda, f_int n, double anorm, double *z) {
  using linpack::at;
  using linpack::ONE;
  auto A = [&](f_int i, f_int j) -> double { return *at(a, lda, i, j); };
  f_int nn = n;
  double ek = 1;
  for (f_int j = 0; j < n; ++j) z[j] = 0;
  for (f_int k = 1; k <= n; ++k) {  // Rᵀ·w = e
    if (z[k - 1] != 0) ek = linpack::fsign(ek, -z[k - 1]);
    if (std::fabs(ek - z[k - 1]) > A(k, k)) {
      double s = A(k, k) / std::fabs(ek - z[k - 1]);
      dscal_(&nn, &s, z, &ONE);
      ek *= s;
    }
    double wk = ek - z[k - 1], wkm = -ek - z[k - 1];
    double s = std::fabs(wk), sm = std::fabs(wkm);
    wk /= A(k, k);
    wkm /= A(k, k);
    if (k < n) {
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
  double s = 1.0 / dasum_(&nn, z, &ONE);
  dscal_(&nn, &s, z, &ONE);
  for (f_int k = n; k >= 1; --k) {  // R·y = w
    if (std::fabs(z[k - 1]) > A(k, k)) {
      double sc = A(k, k) / std::fabs(z[k - 1]);
      dscal_(&nn, &sc, z, &ONE);
    }
    z[k - 1] /= A(k, k);
    double t = -z[k - 1];
    f_int km1 = k - 1;
    daxpy_(&km1, &t, at(a, lda, 1, k), &ONE, z, &ONE);
  }
  s = 1.0 / dasum_(&nn, z, &ONE);
  dscal_(&nn, &s, z, &ONE);
  double ynorm = 1;
  for (f_int k = 1; k <= n; ++k) {  // Rᵀ·v = y
    f_int km1 = k - 1;
    z[k - 1] -= ddot_(&km1, at(a, lda, 1, k), &ONE, z, &ONE);
    if (std::fabs(z[k - 1]) > A(k, k)) {
      double sc = A(k, k) / std::fabs(z[k - 1]);
      dscal_(&nn, &sc, z, &ONE);
      ynorm *= sc;
    }
    z[k - 1] /= A(k, k);
  }
  s = 1.0 / dasum_(&nn, z, &ONE);
  dscal_(&nn, &s, z, &ONE);
  ynorm *= s;
  for (f_int k = n; k >= 1; --k) {  // R·z = v
    if (std::fabs(z[k - 1]) > A(k, k)) {
      double sc = A(k, k) / std::fabs(z[k - 1]);
      dscal_(&nn, &sc, z, &ONE);
      ynorm *= sc;
    }
    z[k - 1] /= A(k, k);
    double t = -z[k - 1];
    f_int km1 = k - 1;
    daxpy_(&km1, &t, at(a, lda, 1, k), &ONE, z, &ONE);
  }
  s = 1.0 / dasum_(&nn, z, &ONE);
  dscal_(&nn, &s, z, &ONE);
  ynorm *= s;
  return anorm != 0 ? ynorm / anorm : 0.0;
}

#endif
