/*
 * dqrls.cpp — Householder QR with limited pivoting (dqrdca_) and the
 * least-squares drivers over it (dqr_, dqrsl1_, dqrls_, dqrls2_).
 *
 * Limited pivoting: at step l the remaining norm of column l is compared
 * with its initial norm (work column 2); below tol, or zero, the column is
 * rotated to the boundary k (the last column still in play) and the step is
 * retried with the column that moved in.  Excluded columns therefore end at
 * the right in reverse order of exclusion and take no later transformation.
 * Remaining-column norms are downdated as in LINPACK's dqrdc_ (work column
 * 1 holds the reference norm of the downdate rule).
 */
#include "stats/linalg/dqrls.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "core/interface/arg_check.h"
#include "stats/linalg/linpack_qr.h"
#include "stats/linalg/linpack_util.h"

using namespace linpack;

/* Moves column l to position k (l < k), columns l+1..k one place left. */
void dshift_(double *x, f_int *ldx_, f_int *n_, f_int *l_, f_int *k_) {
  const f_int ldx = *ldx_, n = *n_, l = *l_, k = *k_;
  if (l >= k) return;
  for (f_int i = 1; i <= n; ++i) {
    double t = *at(x, ldx, i, l);
    for (f_int j = l; j < k; ++j) *at(x, ldx, i, j) = *at(x, ldx, i, j + 1);
    *at(x, ldx, i, k) = t;
  }
}

namespace {

/* Rotates v(l..k) left by one: v(l) goes to position k. */
template <class T>
void rotate_left(T *v, f_int l, f_int k) {
  if (l < k) std::rotate(v + (l - 1), v + l, v + k);
}

}  // namespace

/* QR decomposition with limited pivoting: see the file comment. */
void dqrdca_(double *x, f_int *ldx_, f_int *n_, f_int *p_, double *qraux, f_int *pivot,
             double *work, f_int *rank, double *tol_) {
  const f_int ldx = *ldx_, n = *n_, p = *p_;
  const double tol = *tol_;
  if (n < 0 || p < 0 || ldx < std::max<f_int>(n, 1))
    S_error("invalid dimensions in dqrdca: n = %ld, p = %ld, ldx = %ld", (long)n, (long)p,
            (long)ldx);
  auto X = [&](f_int i, f_int j) -> double * { return at(x, ldx, i, j); };
  double *work1 = work, *work2 = work + p;
  // known[j - 1]: qraux[j - 1] is the norm of rows l..n of column j as it
  // stands at the current step l (the first norms at l = 1, a recomputed
  // norm at the step after).  The pivot's norm is then taken from it rather
  // than computed again over the same numbers.
  std::vector<unsigned char> known(static_cast<size_t>(std::max<f_int>(p, 1)), 1);
  for (f_int j = 1; j <= p; ++j) {
    qraux[j - 1] = dnrm2_(n_, X(1, j), &ONE);
    work1[j - 1] = qraux[j - 1];
    work2[j - 1] = qraux[j - 1];
  }
  f_int lup = std::min(n, p), k = p, l = 1;
  while (l <= lup) {
    if (SignalPending) process_signal();  // a large matrix takes long: an interrupt is taken here
    f_int len = n - l + 1;
    double nrmxl = known[l - 1] ? qraux[l - 1] : dnrm2_(&len, X(l, l), &ONE);
    qraux[l - 1] = 0;
    double ratio = work2[l - 1] > 0 ? nrmxl / work2[l - 1] : work2[l - 1];
    if (ratio < tol || ratio == 0) {  // exclude: move the column behind the boundary
      dshift_(x, ldx_, n_, &l, &k);
      rotate_left(pivot, l, k);
      rotate_left(qraux, l, k);
      rotate_left(work1, l, k);
      rotate_left(work2, l, k);
      rotate_left(known.data(), l, k);
      --k;
      lup = std::min(lup, k);
      continue;
    }
    if (l == n) break;  // the last row takes no transformation
    if (*X(l, l) != 0) nrmxl = fsign(nrmxl, *X(l, l));
    double inv = 1.0 / nrmxl;
    dscal_(&len, &inv, X(l, l), &ONE);
    *X(l, l) = 1.0 + *X(l, l);
    for (f_int j = l + 1; j <= k; ++j) {
      known[j - 1] = 0;
      double t = -ddot_(&len, X(l, l), &ONE, X(l, j), &ONE) / *X(l, l);
      daxpy_(&len, &t, X(l, l), &ONE, X(l, j), &ONE);
      if (qraux[j - 1] == 0) continue;
      double r = std::fabs(*X(l, j)) / qraux[j - 1];
      double tt = std::max(1.0 - r * r, 0.0);
      double q = qraux[j - 1] / work1[j - 1];
      if (1.0 + 0.05 * tt * q * q != 1.0) {
        qraux[j - 1] *= std::sqrt(tt);
      } else {
        f_int rest = n - l;
        qraux[j - 1] = dnrm2_(&rest, X(l + 1, j), &ONE);
        work1[j - 1] = qraux[j - 1];
        known[j - 1] = 1;
      }
    }
    qraux[l - 1] = *X(l, l);
    *X(l, l) = -nrmxl;
    ++l;
  }
  *rank = lup;
}

/* The arguments of dqr_ and zqr_ against the dimensions they are given. */
void qr_check_args(const char *who, const void *x, f_int *dims, const void *pivot, const void *qraux,
                   const void *tol, const void *work, const void *rank) {
  const s_arg_check check(who);
  check(dims, 2, "dims");
  const double n = check.size(&dims[0], "dims"), p = check.size(&dims[1], "dims");
  check(x, n * p, "x");
  check(pivot, p, "pivot");
  check(qraux, p, "qraux");
  check(tol, 1, "tol");
  check(work, 2 * p, "work");
  check(rank, 1, "rank");
}

/* The arguments of dqrsl1_ and zqrsl1_: x of n rows and k columns, y and
 * out1 of ny columns of n, out2 as the job needs. */
void qrsl1_check_args(const char *who, const void *x, f_int *n_, const void *qraux, f_int *k_,
                      const void *y, f_int *ny_, const void *out1, const void *out2, f_int *job_,
                      const void *info) {
  const s_arg_check check(who);
  const double n = check.size(n_, "n"), ny = check.size(ny_, "ny");
  const double k = check.size(k_, "k");
  check(job_, 1, "job");
  check(info, 1, "info");
  if (ny < 1) return;
  check(x, n * k, "x");
  check(qraux, k, "qraux");
  check(y, n * ny, "y");
  check(out1, n * ny, "out1");
  const f_int job = *job_;
  check(out2, job == 100 ? k * ny : job == 10 || job == 1 ? n * ny : 0, "out2");
}

/* dqrdca_ with the dimensions as a pair (n is also the leading dimension). */
void dqr_(double *x, f_int *dims, f_int *pivot, double *qraux, double *tol, double *work,
          f_int *rank) {
  qr_check_args("dqr", x, dims, pivot, qraux, tol, work, rank);
  f_int n = dims[0], p = dims[1];
  dqrdca_(x, &n, &n, &p, qraux, pivot, work, rank, tol);
}

namespace {

void check_k(const char *who, f_int n, f_int k) {
  if (k < 1 || k > n)
    S_error("%s: the number of columns used (%ld) must be between 1 and the number of rows (%ld)",
            who, (long)k, (long)n);
}

}  // namespace

/* Applies the factor to every column of y for one result chosen by job. */
void dqrsl1_(double *x, f_int *n_, double *qraux, f_int *k_, double *y, f_int *ny_,
             double *out1, double *out2, f_int *job_, f_int *info) {
  qrsl1_check_args("dqrsl1", x, n_, qraux, k_, y, ny_, out1, out2, job_, info);
  const f_int n = *n_, k = *k_, ny = *ny_, job = *job_;
  if (job != 10000 && job != 1000 && job != 100 && job != 10 && job != 1) {
    *info = -1;
    return;
  }
  if (ny < 1) return;
  check_k("dqrsl1", n, k);
  for (f_int c = 0; c < ny; ++c) {
    double *yc = y + c * n, *o1 = out1 + c * n;
    double *qy = nullptr, *qty = nullptr, *b = nullptr, *rsd = nullptr, *xb = nullptr;
    switch (job) {
      case 10000: qy = o1; break;
      case 1000: qty = o1; break;
      case 100: qty = o1; b = out2 + c * k; break;
      case 10: qty = o1; rsd = out2 + c * n; break;
      default: qty = o1; xb = out2 + c * n; break;
    }
    dqrsl_(x, n_, n_, k_, qraux, yc, qy, qty, b, rsd, xb, job_, info);
  }
}

namespace {

void check_ls(const char *who, const f_int *xdims, const f_int *ydims) {
  if (xdims[0] < 0 || xdims[1] < 0 || ydims[1] < 0)
    S_error("%s: negative dimensions", who);
  if (ydims[0] != xdims[0])
    S_error("%s: y has %ld rows but x has %ld", who, (long)ydims[0], (long)xdims[0]);
}

}  // namespace

/* Least squares: limited-pivoting QR, then coefficients, residuals and
 * effects for each response column from the first rank columns. */
void dqrls_(double *x, f_int *xdims, f_int *pivot, double *qraux, double *y, f_int *ydims,
            double *b, double *rsd, double *qty, double *tol, double *work, f_int *rank) {
  check_ls("dqrls", xdims, ydims);
  f_int n = xdims[0], p = xdims[1], ny = ydims[1];
  dqrdca_(x, &n, &n, &p, qraux, pivot, work, rank, tol);
  if (*rank < 1) return;
  f_int job = 110, info = 0;
  for (f_int c = 0; c < ny; ++c)
    dqrsl_(x, &n, &n, rank, qraux, y + c * n, nullptr, qty + c * n, b + c * p, rsd + c * n,
           nullptr, &job, &info);
}

/* As dqrls_, but solving with all p columns whatever the rank. */
void dqrls2_(double *x, f_int *xdims, f_int *pivot, double *qraux, double *y, f_int *ydims,
             double *b, double *rsd, double *qty, double *work, double *tol) {
  check_ls("dqrls2", xdims, ydims);
  f_int n = xdims[0], p = xdims[1], ny = ydims[1], rank = 0;
  if (p < 1 || p > n)
    S_error("dqrls2: needs 1 <= p <= n, but p = %ld and n = %ld", (long)p, (long)n);
  dqrdca_(x, &n, &n, &p, qraux, pivot, work, &rank, tol);
  f_int job = 110, info = 0;
  for (f_int c = 0; c < ny; ++c)
    dqrsl_(x, &n, &n, &p, qraux, y + c * n, nullptr, qty + c * n, b + c * p, rsd + c * n,
           nullptr, &job, &info);
}
