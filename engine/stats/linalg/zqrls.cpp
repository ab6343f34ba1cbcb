/*
 * zqrls.cpp — the double-complex twins of the limited-pivoting QR:
 * zqrdca_, zshift_, zqr_ and zqrsl1_.
 *
 * Same algorithm as dqrls.cpp with complex arithmetic: "non-zero" means
 * |Re| + |Im| ≠ 0, the Householder sign is transferred as ν·x/|x|, inner
 * products conjugate their first vector, and divisions scale by the larger
 * part of the divisor.  Norms are real values stored with imaginary part 0.
 */
#include <algorithm>
#include <cmath>

#include "core/evaluator/errors.h"
#include "stats/linalg/dqrls.h"
#include "stats/linalg/linpack_qr.h"
#include "stats/linalg/linpack_util.h"

using namespace linpack;

/* Moves complex column l to position k (l < k), columns l+1..k left. */
void zshift_(f_dcomplex *xf, f_int *ldx_, f_int *n_, f_int *l_, f_int *k_) {
  zc *x = reinterpret_cast<zc *>(xf);
  const f_int ldx = *ldx_, n = *n_, l = *l_, k = *k_;
  if (l >= k) return;
  for (f_int i = 1; i <= n; ++i) {
    zc t = *at(x, ldx, i, l);
    for (f_int j = l; j < k; ++j) *at(x, ldx, i, j) = *at(x, ldx, i, j + 1);
    *at(x, ldx, i, k) = t;
  }
}

/* Complex QR with limited pivoting. */
void zqrdca_(f_dcomplex *xf, f_int *ldx_, f_int *n_, f_int *p_, f_dcomplex *qrauxf,
             f_int *pivot, f_dcomplex *workf, f_int *rank, double *tol_) {
  zc *x = reinterpret_cast<zc *>(xf), *qraux = reinterpret_cast<zc *>(qrauxf);
  const f_int ldx = *ldx_, n = *n_, p = *p_;
  const double tol = *tol_;
  if (n < 0 || p < 0 || ldx < std::max<f_int>(n, 1))
    S_error("invalid dimensions in zqrdca: n = %ld, p = %ld, ldx = %ld", (long)n, (long)p,
            (long)ldx);
  auto X = [&](f_int i, f_int j) -> zc * { return at(x, ldx, i, j); };
  zc *work1 = reinterpret_cast<zc *>(workf), *work2 = work1 + p;
  for (f_int j = 1; j <= p; ++j) {
    qraux[j - 1] = zc(dznrm2_(n_, fz(X(1, j)), &ONE), 0.0);
    work1[j - 1] = qraux[j - 1];
    work2[j - 1] = qraux[j - 1];
  }
  f_int lup = std::min(n, p), k = p, l = 1;
  while (l <= lup) {
    qraux[l - 1] = 0;
    f_int len = n - l + 1;
    zc nrmxl(dznrm2_(&len, fz(X(l, l)), &ONE), 0.0);
    zc ratio = cabs1(work2[l - 1]) > 0 ? cdiv(nrmxl, work2[l - 1]) : work2[l - 1];
    double rsum = cabs1(ratio);
    if (tol > rsum || rsum == 0) {
      zshift_(xf, ldx_, n_, &l, &k);
      if (l < k) {
        std::rotate(pivot + (l - 1), pivot + l, pivot + k);
        std::rotate(qraux + (l - 1), qraux + l, qraux + k);
        std::rotate(work1 + (l - 1), work1 + l, work1 + k);
        std::rotate(work2 + (l - 1), work2 + l, work2 + k);
      }
      --k;
      lup = std::min(lup, k);
      continue;
    }
    if (l == n) break;
    if (cabs1(*X(l, l)) != 0) nrmxl = nrmxl.real() * (*X(l, l) / cmod(*X(l, l)));
    zc inv = cdiv(zc(1.0, 0.0), nrmxl);
    zscal_(&len, fz(&inv), fz(X(l, l)), &ONE);
    *X(l, l) = 1.0 + *X(l, l);
    for (f_int j = l + 1; j <= k; ++j) {
      zc t = -cdiv(tozc(zdotc_(&len, fz(X(l, l)), &ONE, fz(X(l, j)), &ONE)), *X(l, l));
      zaxpy_(&len, fz(&t), fz(X(l, l)), &ONE, fz(X(l, j)), &ONE);
      if (cabs1(qraux[j - 1]) == 0) continue;
      double r = cmod(*X(l, j)) / qraux[j - 1].real();
      double tt = std::max(1.0 - r * r, 0.0);
      double q = qraux[j - 1].real() / work1[j - 1].real();
      if (1.0 + 0.05 * tt * q * q != 1.0) {
        qraux[j - 1] *= std::sqrt(zc(tt, 0.0));
      } else {
        f_int rest = n - l;
        qraux[j - 1] = zc(dznrm2_(&rest, fz(X(l + 1, j)), &ONE), 0.0);
        work1[j - 1] = qraux[j - 1];
      }
    }
    qraux[l - 1] = *X(l, l);
    *X(l, l) = -nrmxl;
    ++l;
  }
  *rank = lup;
}

/* zqrdca_ with the dimensions as a pair. */
void zqr_(f_dcomplex *x, f_int *dims, f_int *pivot, f_dcomplex *qraux, double *tol,
          f_dcomplex *work, f_int *rank) {
  qr_check_args("zqr", x, dims, pivot, qraux, tol, work, rank);
  f_int n = dims[0], p = dims[1];
  zqrdca_(x, &n, &n, &p, qraux, pivot, work, rank, tol);
}

/* The complex twin of dqrsl1_: same job table, over zqrsl_. */
void zqrsl1_(f_dcomplex *x, f_int *n_, f_dcomplex *qraux, f_int *k_, f_dcomplex *y, f_int *ny_,
             f_dcomplex *out1, f_dcomplex *out2, f_int *job_, f_int *info) {
  qrsl1_check_args("zqrsl1", x, n_, qraux, k_, y, ny_, out1, out2, job_, info);
  const f_int n = *n_, k = *k_, ny = *ny_, job = *job_;
  if (job != 10000 && job != 1000 && job != 100 && job != 10 && job != 1) {
    *info = -1;
    return;
  }
  if (ny < 1) return;
  if (k < 1 || k > n)
    S_error("zqrsl1: the number of columns used (%ld) must be between 1 and the number of rows (%ld)",
            (long)k, (long)n);
  for (f_int c = 0; c < ny; ++c) {
    f_dcomplex *yc = y + c * n, *o1 = out1 + c * n;
    f_dcomplex *qy = nullptr, *qty = nullptr, *b = nullptr, *rsd = nullptr, *xb = nullptr;
    switch (job) {
      case 10000: qy = o1; break;
      case 1000: qty = o1; break;
      case 100: qty = o1; b = out2 + c * k; break;
      case 10: qty = o1; rsd = out2 + c * n; break;
      default: qty = o1; xb = out2 + c * n; break;
    }
    zqrsl_(x, n_, n_, k_, qraux, yc, qy, qty, b, rsd, xb, job_, info);
  }
}
