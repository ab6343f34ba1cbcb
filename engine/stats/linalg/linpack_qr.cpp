/*
 * linpack_qr.cpp — Householder QR (dqrdc_), its application to a vector
 * (dqrsl_, zqrsl_), triangular solves (dtrsl_) and the triangular condition
 * estimate (dtrco_).
 *
 * The QR factor layout: R in the upper triangle of x; step l's Householder
 * vector u below the diagonal of column l with its leading element u(1) in
 * qraux(l), so H_l = I − u·uᵀ/u(1); qraux(l) = 0 marks a step that did
 * nothing.  Everything runs over level-1 BLAS on contiguous columns, in the
 * classic LINPACK operation order, so results match other code built on the
 * same factor layout bit for bit.
 */
#include "stats/linalg/linpack_qr.h"

#include <algorithm>
#include <cmath>

#include "stats/linalg/linpack_util.h"

using namespace linpack;

/* Householder QR with optional column pivoting (job ≠ 0). */
void dqrdc_(double *x, f_int *ldx_, f_int *n_, f_int *p_, double *qraux, f_int *jpvt,
            double *work, f_int *job) {
  const f_int ldx = *ldx_, n = *n_, p = *p_;
  auto X = [&](f_int i, f_int j) -> double * { return at(x, ldx, i, j); };
  f_int pl = 1, pu = 0;
  if (*job != 0) {
    // Initial columns go to the front in the order met.
    for (f_int j = 1; j <= p; ++j) {
      bool swapj = jpvt[j - 1] > 0, negj = jpvt[j - 1] < 0;
      jpvt[j - 1] = negj ? -j : j;
      if (swapj) {
        if (j != pl) dswap_(n_, X(1, pl), &ONE, X(1, j), &ONE);
        jpvt[j - 1] = jpvt[pl - 1];
        jpvt[pl - 1] = j;
        ++pl;
      }
    }
    // Final columns go to the back, walking from the right.
    pu = p;
    for (f_int j = p; j >= 1; --j) {
      if (jpvt[j - 1] < 0) {
        jpvt[j - 1] = -jpvt[j - 1];
        if (j != pu) {
          dswap_(n_, X(1, pu), &ONE, X(1, j), &ONE);
          std::swap(jpvt[pu - 1], jpvt[j - 1]);
        }
        --pu;
      }
    }
  }
  for (f_int j = pl; j <= pu; ++j) {  // norms of the free columns
    qraux[j - 1] = dnrm2_(n_, X(1, j), &ONE);
    work[j - 1] = qraux[j - 1];
  }
  const f_int lup = std::min(n, p);
  for (f_int l = 1; l <= lup; ++l) {
    if (l >= pl && l < pu) {  // bring the free column of largest norm forward
      double maxnrm = 0;
      f_int maxj = l;
      for (f_int j = l; j <= pu; ++j)
        if (qraux[j - 1] > maxnrm) {
          maxnrm = qraux[j - 1];
          maxj = j;
        }
      if (maxj != l) {
        dswap_(n_, X(1, l), &ONE, X(1, maxj), &ONE);
        qraux[maxj - 1] = qraux[l - 1];
        work[maxj - 1] = work[l - 1];
        std::swap(jpvt[maxj - 1], jpvt[l - 1]);
      }
    }
    qraux[l - 1] = 0;
    if (l == n) continue;
    f_int len = n - l + 1;
    double nrmxl = dnrm2_(&len, X(l, l), &ONE);
    if (nrmxl == 0) continue;
    if (*X(l, l) != 0) nrmxl = fsign(nrmxl, *X(l, l));
    double inv = 1.0 / nrmxl;
    dscal_(&len, &inv, X(l, l), &ONE);
    *X(l, l) = 1.0 + *X(l, l);
    for (f_int j = l + 1; j <= p; ++j) {
      double t = -ddot_(&len, X(l, l), &ONE, X(l, j), &ONE) / *X(l, l);
      daxpy_(&len, &t, X(l, l), &ONE, X(l, j), &ONE);
      if (j < pl || j > pu || qraux[j - 1] == 0) continue;
      // Downdate the column norm; recompute it when too much was cancelled.
      double r = std::fabs(*X(l, j)) / qraux[j - 1];
      double tt = std::max(1.0 - r * r, 0.0);
      double q = qraux[j - 1] / work[j - 1];
      if (1.0 + 0.05 * tt * q * q != 1.0) {
        qraux[j - 1] *= std::sqrt(tt);
      } else {
        f_int rest = n - l;
        qraux[j - 1] = dnrm2_(&rest, X(l + 1, j), &ONE);
        work[j - 1] = qraux[j - 1];
      }
    }
    qraux[l - 1] = *X(l, l);
    *X(l, l) = -nrmxl;
  }
}

namespace {

/* Applies H_j (vector at x(j, j) with leading element qraux(j)) to v(j..n). */
inline void apply_h(double *x, f_int ldx, f_int n, const double *qraux, f_int j, double *v) {
  double *xjj = at(x, ldx, j, j);
  double keep = *xjj;
  *xjj = qraux[j - 1];
  f_int len = n - j + 1;
  double t = -ddot_(&len, xjj, &ONE, v + (j - 1), &ONE) / *xjj;
  daxpy_(&len, &t, xjj, &ONE, v + (j - 1), &ONE);
  *xjj = keep;
}

inline void apply_hz(zc *x, f_int ldx, f_int n, const zc *qraux, f_int j, zc *v) {
  zc *xjj = at(x, ldx, j, j);
  zc keep = *xjj;
  *xjj = qraux[j - 1];
  f_int len = n - j + 1;
  zc t = -cdiv(tozc(zdotc_(&len, fz(xjj), &ONE, fz(v + (j - 1)), &ONE)), *xjj);
  zaxpy_(&len, fz(&t), fz(xjj), &ONE, fz(v + (j - 1)), &ONE);
  *xjj = keep;
}

}  // namespace

/* Applies the QR factor to y; the job digits choose the results. */
void dqrsl_(double *x, f_int *ldx_, f_int *n_, f_int *k_, double *qraux, double *y, double *qy,
            double *qty, double *b, double *rsd, double *xb, f_int *job_, f_int *info) {
  const f_int ldx = *ldx_, n = *n_, k = *k_, job = *job_;
  *info = 0;
  const bool cqy = job / 10000 != 0, cqty = job % 10000 != 0, cb = (job % 1000) / 100 != 0,
             cr = (job % 100) / 10 != 0, cxb = job % 10 != 0;
  const f_int ju = std::min(k, n - 1);
  if (ju == 0) {  // one row: no transformation at all
    if (cqy) qy[0] = y[0];
    if (cqty) qty[0] = y[0];
    if (cxb) xb[0] = y[0];
    if (cb) {
      if (x[0] == 0)
        *info = 1;
      else
        b[0] = y[0] / x[0];
    }
    if (cr) rsd[0] = 0;
    return;
  }
  if (cqy) dcopy_(n_, y, &ONE, qy, &ONE);
  if (cqty) dcopy_(n_, y, &ONE, qty, &ONE);
  if (cqy)
    for (f_int j = ju; j >= 1; --j)
      if (qraux[j - 1] != 0) apply_h(x, ldx, n, qraux, j, qy);
  if (cqty)
    for (f_int j = 1; j <= ju; ++j)
      if (qraux[j - 1] != 0) apply_h(x, ldx, n, qraux, j, qty);
  if (cb) dcopy_(k_, qty, &ONE, b, &ONE);
  if (cxb) dcopy_(k_, qty, &ONE, xb, &ONE);
  if (cr && k < n) {
    f_int rest = n - k;
    dcopy_(&rest, qty + k, &ONE, rsd + k, &ONE);
  }
  if (cxb)
    for (f_int i = k + 1; i <= n; ++i) xb[i - 1] = 0;
  if (cr)
    for (f_int i = 1; i <= k; ++i) rsd[i - 1] = 0;
  if (cb) {
    for (f_int j = k; j >= 1; --j) {
      double rjj = *at(x, ldx, j, j);
      if (rjj == 0) {
        *info = j;
        break;
      }
      b[j - 1] /= rjj;
      if (j != 1) {
        double t = -b[j - 1];
        f_int jm1 = j - 1;
        daxpy_(&jm1, &t, at(x, ldx, 1, j), &ONE, b, &ONE);
      }
    }
  }
  if (cr || cxb)
    for (f_int j = ju; j >= 1; --j) {
      if (qraux[j - 1] == 0) continue;
      if (cr) apply_h(x, ldx, n, qraux, j, rsd);
      if (cxb) apply_h(x, ldx, n, qraux, j, xb);
    }
}

/* The double-complex twin of dqrsl_ (Qᴴ·y in qty). */
void zqrsl_(f_dcomplex *xf, f_int *ldx_, f_int *n_, f_int *k_, f_dcomplex *qrauxf,
            f_dcomplex *yf, f_dcomplex *qyf, f_dcomplex *qtyf, f_dcomplex *bf, f_dcomplex *rsdf,
            f_dcomplex *xbf, f_int *job_, f_int *info) {
  zc *x = reinterpret_cast<zc *>(xf), *qraux = reinterpret_cast<zc *>(qrauxf);
  zc *y = reinterpret_cast<zc *>(yf), *qy = reinterpret_cast<zc *>(qyf);
  zc *qty = reinterpret_cast<zc *>(qtyf), *b = reinterpret_cast<zc *>(bf);
  zc *rsd = reinterpret_cast<zc *>(rsdf), *xb = reinterpret_cast<zc *>(xbf);
  const f_int ldx = *ldx_, n = *n_, k = *k_, job = *job_;
  *info = 0;
  const bool cqy = job / 10000 != 0, cqty = job % 10000 != 0, cb = (job % 1000) / 100 != 0,
             cr = (job % 100) / 10 != 0, cxb = job % 10 != 0;
  const f_int ju = std::min(k, n - 1);
  if (ju == 0) {
    if (cqy) qy[0] = y[0];
    if (cqty) qty[0] = y[0];
    if (cxb) xb[0] = y[0];
    if (cb) {
      if (cabs1(x[0]) == 0)
        *info = 1;
      else
        b[0] = cdiv(y[0], x[0]);
    }
    if (cr) rsd[0] = 0;
    return;
  }
  if (cqy) zcopy_(n_, fz(y), &ONE, fz(qy), &ONE);
  if (cqty) zcopy_(n_, fz(y), &ONE, fz(qty), &ONE);
  if (cqy)
    for (f_int j = ju; j >= 1; --j)
      if (cabs1(qraux[j - 1]) != 0) apply_hz(x, ldx, n, qraux, j, qy);
  if (cqty)
    for (f_int j = 1; j <= ju; ++j)
      if (cabs1(qraux[j - 1]) != 0) apply_hz(x, ldx, n, qraux, j, qty);
  if (cb) zcopy_(k_, fz(qty), &ONE, fz(b), &ONE);
  if (cxb) zcopy_(k_, fz(qty), &ONE, fz(xb), &ONE);
  if (cr && k < n) {
    f_int rest = n - k;
    zcopy_(&rest, fz(qty + k), &ONE, fz(rsd + k), &ONE);
  }
  if (cxb)
    for (f_int i = k + 1; i <= n; ++i) xb[i - 1] = 0;
  if (cr)
    for (f_int i = 1; i <= k; ++i) rsd[i - 1] = 0;
  if (cb) {
    for (f_int j = k; j >= 1; --j) {
      zc rjj = *at(x, ldx, j, j);
      if (cabs1(rjj) == 0) {
        *info = j;
        break;
      }
      b[j - 1] = cdiv(b[j - 1], rjj);
      if (j != 1) {
        zc t = -b[j - 1];
        f_int jm1 = j - 1;
        zaxpy_(&jm1, fz(&t), fz(at(x, ldx, 1, j)), &ONE, fz(b), &ONE);
      }
    }
  }
  if (cr || cxb)
    for (f_int j = ju; j >= 1; --j) {
      if (cabs1(qraux[j - 1]) == 0) continue;
      if (cr) apply_hz(x, ldx, n, qraux, j, rsd);
      if (cxb) apply_hz(x, ldx, n, qraux, j, xb);
    }
}

/* Solves T·x = b or Tᵀ·x = b for triangular T; info = first zero pivot. */
void dtrsl_(double *t, f_int *ldt_, f_int *n_, double *b, f_int *job, f_int *info) {
  const f_int ldt = *ldt_, n = *n_;
  auto T = [&](f_int i, f_int j) -> double * { return at(t, ldt, i, j); };
  for (f_int j = 1; j <= n; ++j)
    if (*T(j, j) == 0) {
      *info = j;
      return;
    }
  *info = 0;
  if (n < 1) return;
  const bool upper = *job % 10 != 0, trans = (*job % 100) / 10 != 0;
  if (!upper && !trans) {
    b[0] /= *T(1, 1);
    for (f_int j = 2; j <= n; ++j) {
      double m = -b[j - 2];
      f_int len = n - j + 1;
      daxpy_(&len, &m, T(j, j - 1), &ONE, b + (j - 1), &ONE);
      b[j - 1] /= *T(j, j);
    }
  } else if (upper && !trans) {
    b[n - 1] /= *T(n, n);
    for (f_int j = n - 1; j >= 1; --j) {
      double m = -b[j];
      daxpy_(&j, &m, T(1, j + 1), &ONE, b, &ONE);
      b[j - 1] /= *T(j, j);
    }
  } else if (!upper && trans) {
    b[n - 1] /= *T(n, n);
    for (f_int j = n - 1; j >= 1; --j) {
      f_int len = n - j;
      b[j - 1] -= ddot_(&len, T(j + 1, j), &ONE, b + j, &ONE);
      b[j - 1] /= *T(j, j);
    }
  } else {
    b[0] /= *T(1, 1);
    for (f_int j = 2; j <= n; ++j) {
      f_int len = j - 1;
      b[j - 1] -= ddot_(&len, T(1, j), &ONE, b, &ONE);
      b[j - 1] /= *T(j, j);
    }
  }
}

/* Reciprocal 1-norm condition estimate of a triangular matrix (job 0:
 * lower, else upper).  Solves Tᵀ·y = e with e's signs chosen to make y
 * grow, then T·z = y; rcond = ‖z‖/(‖T‖·‖y‖) with y of unit 1-norm. */
void dtrco_(double *t, f_int *ldt_, f_int *n_, double *rcond, double *z, f_int *job) {
  const f_int ldt = *ldt_, n = *n_;
  const bool lower = *job == 0;
  auto T = [&](f_int i, f_int j) -> double * { return at(t, ldt, i, j); };
  double tnorm = 0;
  for (f_int j = 1; j <= n; ++j) {
    f_int l = lower ? n + 1 - j : j, i1 = lower ? j : 1;
    double s = dasum_(&l, T(i1, j), &ONE);
    if (s > tnorm) tnorm = s;
  }
  // Solve Tᵀ·y = e.
  double ek = 1;
  for (f_int j = 0; j < n; ++j) z[j] = 0;
  for (f_int kk = 1; kk <= n; ++kk) {
    f_int k = lower ? n + 1 - kk : kk;
    double tkk = *T(k, k);
    if (z[k - 1] != 0) ek = fsign(ek, -z[k - 1]);
    if (std::fabs(ek - z[k - 1]) > std::fabs(tkk)) {
      double s = std::fabs(tkk) / std::fabs(ek - z[k - 1]);
      dscal_(n_, &s, z, &ONE);
      ek *= s;
    }
    double wk = ek - z[k - 1], wkm = -ek - z[k - 1];
    double s = std::fabs(wk), sm = std::fabs(wkm);
    if (tkk != 0) {
      wk /= tkk;
      wkm /= tkk;
    } else {
      wk = 1;
      wkm = 1;
    }
    if (kk != n) {
      f_int j1 = lower ? 1 : k + 1, j2 = lower ? k - 1 : n;
      for (f_int j = j1; j <= j2; ++j) {
        sm += std::fabs(z[j - 1] + wkm * *T(k, j));
        z[j - 1] += wk * *T(k, j);
        s += std::fabs(z[j - 1]);
      }
      if (s < sm) {
        double w = wkm - wk;
        wk = wkm;
        for (f_int j = j1; j <= j2; ++j) z[j - 1] += w * *T(k, j);
      }
    }
    z[k - 1] = wk;
  }
  double s = 1.0 / dasum_(n_, z, &ONE);
  dscal_(n_, &s, z, &ONE);
  double ynorm = 1;
  // Solve T·z = y.
  for (f_int kk = 1; kk <= n; ++kk) {
    f_int k = lower ? kk : n + 1 - kk;
    double tkk = *T(k, k);
    if (std::fabs(z[k - 1]) > std::fabs(tkk)) {
      double sc = std::fabs(tkk) / std::fabs(z[k - 1]);
      dscal_(n_, &sc, z, &ONE);
      ynorm *= sc;
    }
    if (tkk != 0) z[k - 1] /= tkk;
    if (tkk == 0) z[k - 1] = 1;
    f_int i1 = lower ? k + 1 : 1;
    if (kk < n) {
      double w = -z[k - 1];
      f_int len = n - kk;
      daxpy_(&len, &w, T(i1, k), &ONE, z + (i1 - 1), &ONE);
    }
  }
  s = 1.0 / dasum_(n_, z, &ONE);
  dscal_(n_, &s, z, &ONE);
  ynorm *= s;
  *rcond = tnorm != 0 ? ynorm / tnorm : 0.0;
}
