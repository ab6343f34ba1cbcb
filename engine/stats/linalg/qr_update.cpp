/*
 * qr_update.cpp — scoring candidate terms against a current QR fit, and
 * deleting a column from a triangular factor.
 *
 * addal2_ applies the current Qᵀ once to every candidate column; the part
 * of each column outside the current model (rows k+1..n) is then factored
 * per term by the limited-pivoting QR, and the response's residual part is
 * rotated by that small factor: what remains beyond the term's rank is the
 * residual sum of squares with the term added.  delcol_ re-triangularises
 * R after column k is dropped by Givens rotations of adjacent rows, applied
 * to the companion rows of z as well.
 */
#include "stats/linalg/qr_update.h"

#include <algorithm>
#include <cmath>

#include "core/evaluator/errors.h"
#include "stats/linalg/dqrls.h"
#include "stats/linalg/lapack.h"
#include "stats/linalg/linpack_qr.h"
#include "stats/linalg/linpack_util.h"

using namespace linpack;

/* Euclidean norm of x(1..n), returned through result. */
void nrmsub_(f_int *n, double *x, double *result) { *result = dnrm2_(n, x, &ONE); }

/* Scores every candidate term; scratch arrays passed separately. */
void addal2_(double *x, f_int *n_, f_int *m_, f_int *start, f_int *tsize, f_int *nterms_,
             double *qty, double *tqty, f_int *pivot, f_int *trank, double *rss, void *,
             double *qr, double *qraux, void *, f_int *k_, double *norms, double *resnorms,
             double *bqraux, double *vec, double *tol) {
  const f_int n = *n_, m = *m_, nterms = *nterms_, k = *k_;
  if (n < 0 || m < 0 || nterms < 0 || k < 0 || k > n)
    S_error("addall: need 0 <= k <= n (k = %ld, n = %ld) and non-negative sizes", (long)k,
            (long)n);
  for (f_int i = 0; i < nterms; ++i)
    if (start[i] < 1 || tsize[i] < 0 || start[i] + tsize[i] - 1 > m)
      S_error("addall: term %ld (columns %ld to %ld) lies outside the %ld candidate columns",
              (long)(i + 1), (long)start[i], (long)(start[i] + tsize[i] - 1), (long)m);
  f_int nr = n - k, job1000 = 1000, info = 0;
  for (f_int j = 1; j <= m; ++j) {
    double *xj = at(x, n, 1, j);
    pivot[j - 1] = j;
    norms[j - 1] = dnrm2_(n_, xj, &ONE);
    if (k > 0) {  // Qᵀ·x_j over the column (with k = 0, Q is the identity)
      dcopy_(n_, xj, &ONE, vec, &ONE);
      dqrsl_(qr, n_, n_, k_, qraux, vec, nullptr, xj, nullptr, nullptr, nullptr, &job1000, &info);
    }
    resnorms[j - 1] = dnrm2_(&nr, xj + k, &ONE);
    if (norms[j - 1] > 0 && resnorms[j - 1] / norms[j - 1] < *tol)
      for (f_int i = k; i < n; ++i) xj[i] = 0;  // lies in the current model
  }
  for (f_int i = 0; i < nterms; ++i) {
    f_int c = start[i], ts = tsize[i];
    double *block = at(x, n, k + 1, c);
    f_int ldx = std::max<f_int>(n, 1);
    dqrdca_(block, &ldx, &nr, &ts, bqraux + (c - 1), pivot + (c - 1), vec, &trank[i], tol);
    double *t = tqty + i * n;
    dcopy_(n_, qty, &ONE, t, &ONE);
    if (trank[i] >= 1 && nr >= 1)
      dqrsl_(block, n_, &nr, &trank[i], bqraux + (c - 1), t + k, nullptr, t + k, nullptr, nullptr,
             nullptr, &job1000, &info);
    double s = 0;
    for (f_int r = k + trank[i] + 1; r <= n; ++r) s += t[r - 1] * t[r - 1];
    rss[i] = s;
  }
}

/* addal2_ with its four scratch blocks carved from one work array. */
void addall_(double *x, f_int *n, f_int *m, f_int *start, f_int *tsize, f_int *nterms,
             double *qty, double *tqty, f_int *pivot, f_int *trank, double *rss, void *u12,
             double *qr, double *qraux, void *u15, f_int *k, double *work, double *tol) {
  const f_int mm = std::max<f_int>(*m, 0);
  addal2_(x, n, m, start, tsize, nterms, qty, tqty, pivot, trank, rss, u12, qr, qraux, u15, k,
          work, work + mm, work + 2 * mm, work + 3 * mm, tol);
}

/* Re-triangularises r (and rotates z alike) after column k is removed. */
void delcol_(double *r, f_int *p_, f_int *k_, double *z, f_int *n_, f_int *nz_) {
  const f_int p = *p_, k = *k_, n = *n_, nz = *nz_;
  if (k >= p) return;
  if (k < 1 || p > n || nz < 0)
    S_error("delcol: need 1 <= k <= p <= n (k = %ld, p = %ld, n = %ld)", (long)k, (long)p,
            (long)n);
  for (f_int i = k; i <= p - 1; ++i) {
    double a = *at(r, p, i, i + 1), b = *at(r, p, i + 1, i + 1);
    if (b == 0) continue;
    double c, s, t;
    if (std::fabs(b) > std::fabs(a)) {
      t = -a / b;
      s = 1.0 / std::sqrt(1.0 + t * t);
      c = s * t;
    } else {
      t = -b / a;
      c = 1.0 / std::sqrt(1.0 + t * t);
      s = c * t;
    }
    for (f_int j = i + 1; j <= p; ++j) {
      double u = *at(r, p, i, j), v = *at(r, p, i + 1, j);
      *at(r, p, i, j) = c * u - s * v;
      *at(r, p, i + 1, j) = s * u + c * v;
    }
    for (f_int l = 1; l <= nz; ++l) {
      double u = *at(z, n, i, l), v = *at(z, n, i + 1, l);
      *at(z, n, i, l) = c * u - s * v;
      *at(z, n, i + 1, l) = s * u + c * v;
    }
  }
}
