/*
 * svd_core.h — the LINPACK singular value decomposition, written once for
 * the real variants (double and single precision) and, for the shifted QR
 * iteration, shared with the complex variant.
 *
 * Internal to the SVD sources (everything is in an anonymous namespace, so
 * each includer has its own copy).  The variants differ only in how they
 * decide that a superdiagonal element e(l) or a diagonal element s(ls) is
 * negligible (the Neglig policies below) and, for single precision, in a
 * cut-off in the bidiagonal reduction.  Element i (1-based) of s and e is
 * s[(i−1)·stride]: the complex variant runs the iteration on the real parts
 * of its complex arrays (stride 2) once the bidiagonal matrix is real.
 *
 * The iteration is bounded twice: at most 30 QR sweeps per singular value
 * (info = m beyond that, as LINPACK reports), and at most 30 + 2·m further
 * passes of any kind between two convergences, so that deflations and splits
 * that make no progress on non-finite values cannot loop for ever.
 *
 * Values below the normal range depart from LINPACK, whose arithmetic fails
 * there: a rank-deficient matrix leaves rows and columns of rounding errors
 * that shrink by about eps a Householder step and reach that range after
 * about twenty steps (in single precision about six).  Such Householder
 * vectors are normalised near 1 (house_scale), elements within a few
 * subnormal units count as negligible (below_noise), and a sweep of a block
 * lying wholly below the smallest normal number over eps (about 2e-292, in
 * single precision 1e-31) runs scaled by a power of 2.  A matrix whose
 * bidiagonal elements stay above that takes LINPACK's operations, bit for
 * bit.
 */
#ifndef VOREL_STATS_LINALG_SVD_CORE_H
#define VOREL_STATS_LINALG_SVD_CORE_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/evaluator/hooks.h"
#include "core/scaled_rotg.h"
#include "stats/linalg/lapack.h"
#include "stats/linalg/linpack_util.h"

namespace {

using linpack::at;
using linpack::fsign;
using linpack::ONE;

/* Level-1 BLAS by element type. */
inline double b_nrm2(f_int n, double *x) { return dnrm2_(&n, x, &ONE); }
inline float b_nrm2(f_int n, float *x) { return snrm2_(&n, x, &ONE); }
inline double b_dot(f_int n, double *x, double *y) { return ddot_(&n, x, &ONE, y, &ONE); }
inline float b_dot(f_int n, float *x, float *y) { return sdot_(&n, x, &ONE, y, &ONE); }
inline void b_axpy(f_int n, double a, double *x, double *y) { daxpy_(&n, &a, x, &ONE, y, &ONE); }
inline void b_axpy(f_int n, float a, float *x, float *y) { saxpy_(&n, &a, x, &ONE, y, &ONE); }
inline void b_scal(f_int n, double a, double *x) { dscal_(&n, &a, x, &ONE); }
inline void b_scal(f_int n, float a, float *x) { sscal_(&n, &a, x, &ONE); }
inline void b_swap(f_int n, double *x, double *y) { dswap_(&n, x, &ONE, y, &ONE); }
inline void b_swap(f_int n, float *x, float *y) { sswap_(&n, x, &ONE, y, &ONE); }
inline void b_rotg(double &a, double &b, double &c, double &s) { vorel::scaled_drotg(a, b, c, s); }
inline void b_rotg(float &a, float &b, float &c, float &s) { srotg_(&a, &b, &c, &s); }
inline void b_rot(f_int n, double *x, double *y, double c, double s) {
  drot_(&n, x, &ONE, y, &ONE, &c, &s);
}
inline void b_rot(f_int n, float *x, float *y, float c, float s) {
  srot_(&n, x, &ONE, y, &ONE, &c, &s);
}

/* Normalises the Householder vector x(1..len) by its norm h, which carries
 * the sign of x(1), and gives back h.  The reciprocal is taken once and
 * multiplied in.  A column or row of rounding errors left by earlier steps
 * (they shrink by about eps a step) can have a norm below the smallest
 * normal number: such an h has lost digits, so x / h is no longer of unit
 * length and the reflector no longer orthogonal, and 1/h may overflow
 * (Inf times the zeros fills the bidiagonal with NaN).  Then x is first
 * brought near 1 by a power of 2 (exactly), normalised by its own norm
 * there, and h is that norm scaled back. */
template <class R>
inline R house_scale(f_int len, R h, R *x) {
  if (!(std::fabs(h) < std::numeric_limits<R>::min())) {
    b_scal(len, R(1) / h, x);
    return h;
  }
  int k;
  std::frexp(h, &k);
  for (f_int i = 0; i < len; ++i) x[i] = std::ldexp(x[i], -k);
  R hs = b_nrm2(len, x);
  if (x[0] != 0) hs = fsign(hs, x[0]);
  b_scal(len, R(1) / hs, x);
  return std::ldexp(hs, k);
}

/* Below the normal range rounding is no longer relative: each operation
 * leaves an absolute error of up to half the smallest subnormal number, so
 * the QR sweeps leave e(l) at a few of those units however long they run,
 * and neither an exact nor a relative comparison ever calls it negligible.
 * Every test also takes an element within 32 such units as negligible:
 * below what the elements themselves hold there, and above the range, where
 * the comparisons alone decide, it changes nothing. */
template <class R>
inline bool below_noise(R a) {
  return std::fabs(a) <= R(32) * std::numeric_limits<R>::denorm_min();
}

/* LINPACK's tests: exact floating comparisons, no tolerance. */
struct NegligExact {
  template <class R> bool e(R el, R sl, R sl1) const {
    R test = std::fabs(sl) + std::fabs(sl1);
    return test + std::fabs(el) == test || below_noise(el);
  }
  template <class R> bool s(R sls, R test) const {
    return test + std::fabs(sls) == test || below_noise(sls);
  }
};

/* Relative tests with a machine precision (dsvdcs_). */
struct NegligEps {
  double eps;
  bool e(double el, double sl, double sl1) const {
    return el == 0 || std::fabs(el) < eps * (std::fabs(sl) + std::fabs(sl1)) || below_noise(el);
  }
  bool s(double sls, double test) const {
    return sls == 0 || std::fabs(sls) < eps * test || below_noise(sls);
  }
};

/* Relative tests of the complex variant: a NaN e(l) counts as negligible. */
struct NegligEpsComplex {
  double eps;
  bool e(double el, double sl, double sl1) const {
    return !(std::fabs(el) > eps * (std::fabs(sl) + std::fabs(sl1))) || below_noise(el);
  }
  bool s(double sls, double test) const { return std::fabs(sls) <= eps * test || below_noise(sls); }
};

/* The shifted QR iteration on the real bidiagonal matrix (s, e) of order
 * m.  Vec supplies the column operations on U and V (no-ops when those
 * vectors are not wanted): rotu/rotv(k, j, cs, sn), swapu/swapv(k, j),
 * negv(k); n and p bound which U and V columns exist. */
template <class R, class Neg, class Vec>
void svd_iterate(R *s_, R *e_, f_int stride, f_int m, f_int n, f_int p, const Neg &neg, Vec &vec,
                 f_int *info) {
  auto s = [&](f_int i) -> R & { return s_[(i - 1) * stride]; };
  auto e = [&](f_int i) -> R & { return e_[(i - 1) * stride]; };
  const f_int maxit = 30, mm = m;
  f_int iter = 0, passes = 0;
  *info = 0;
  while (m > 0) {
    if (iter >= maxit || passes > maxit + 2 * mm) {
      *info = m;
      return;
    }
    ++passes;
    if (SignalPending) process_signal();  // a large matrix takes long: an interrupt is taken here
    // Largest l < m with a negligible e(l) (0 when none).
    f_int l = m - 1;
    for (; l >= 1; --l)
      if (neg.e(e(l), s(l), s(l + 1))) {
        e(l) = 0;
        break;
      }
    if (l < 0) l = 0;
    int kase;
    if (l == m - 1) {
      kase = 4;
    } else {
      f_int ls = m;
      for (; ls > l; --ls) {
        R test = 0;
        if (ls != m) test += std::fabs(e(ls));
        if (ls != l + 1) test += std::fabs(e(ls - 1));
        if (neg.s(s(ls), test)) {
          s(ls) = 0;
          break;
        }
      }
      if (ls == l)
        kase = 3;
      else if (ls == m)
        kase = 1;
      else {
        kase = 2;
        l = ls;
      }
    }
    ++l;
    switch (kase) {
      case 1: {  // s(m) negligible: chase e(m−1) up and out
        R f = e(m - 1);
        e(m - 1) = 0;
        for (f_int k = m - 1; k >= l; --k) {
          R t1 = s(k), cs, sn;
          b_rotg(t1, f, cs, sn);
          s(k) = t1;
          if (k != l) {
            f = -sn * e(k - 1);
            e(k - 1) = cs * e(k - 1);
          }
          vec.rotv(k, m, cs, sn);
        }
        break;
      }
      case 2: {  // s(l−1) negligible: split there
        R f = e(l - 1);
        e(l - 1) = 0;
        for (f_int k = l; k <= m; ++k) {
          R t1 = s(k), cs, sn;
          b_rotg(t1, f, cs, sn);
          s(k) = t1;
          f = -sn * e(k);
          e(k) = cs * e(k);
          // U has no column n + 1 (m = n + 1 when p > n): its s(m) starts 0,
          // and only a NaN keeps it from deflating before a split reaches it
          if (k <= n) vec.rotu(k, l - 1, cs, sn);
        }
        break;
      }
      case 3: {  // one QR sweep with the shift from the trailing 2x2 block
        R scale = std::max({std::fabs(s(m)), std::fabs(s(m - 1)), std::fabs(e(m - 1)),
                            std::fabs(s(l)), std::fabs(e(l))});
        // A block lying wholly where products and sums lose digits to
        // underflow (below the smallest normal number over eps) is swept
        // brought near 1 by a power of 2, exactly, and scaled back after:
        // the rotations do not depend on the scale, and the rounding left is
        // that of storing the block back.  (scale bounds the block's largest
        // element from below, so only a small scale needs the search.)
        const R tiny = std::numeric_limits<R>::min() / std::numeric_limits<R>::epsilon();
        int bexp = 0;
        if (scale < tiny) {
          R big = 0;
          for (f_int k = l; k <= m; ++k) big = std::max({big, std::fabs(s(k)), std::fabs(e(k))});
          if (big < tiny) {
            std::frexp(big, &bexp);
            for (f_int k = l; k <= m; ++k) {
              s(k) = std::ldexp(s(k), -bexp);
              e(k) = std::ldexp(e(k), -bexp);
            }
            scale = std::max({std::fabs(s(m)), std::fabs(s(m - 1)), std::fabs(e(m - 1)),
                              std::fabs(s(l)), std::fabs(e(l))});
          }
        }
        R sm = s(m) / scale, smm1 = s(m - 1) / scale, emm1 = e(m - 1) / scale;
        R sl = s(l) / scale, el = e(l) / scale;
        R b = ((smm1 + sm) * (smm1 - sm) + emm1 * emm1) / R(2);
        R c = (sm * emm1) * (sm * emm1);
        R shift = 0;
        if (b != 0 || c != 0) {
          shift = std::sqrt(b * b + c);
          if (b < 0) shift = -shift;
          shift = c / (b + shift);
        }
        R f = (sl + sm) * (sl - sm) + shift, g = sl * el;
        for (f_int k = l; k <= m - 1; ++k) {
          R cs, sn;
          b_rotg(f, g, cs, sn);
          if (k != l) e(k - 1) = f;
          f = cs * s(k) + sn * e(k);
          e(k) = cs * e(k) - sn * s(k);
          g = sn * s(k + 1);
          s(k + 1) = cs * s(k + 1);
          vec.rotv(k, k + 1, cs, sn);
          b_rotg(f, g, cs, sn);
          s(k) = f;
          f = cs * e(k) + sn * s(k + 1);
          s(k + 1) = -sn * e(k) + cs * s(k + 1);
          g = sn * e(k + 1);
          e(k + 1) = cs * e(k + 1);
          if (k < n) vec.rotu(k, k + 1, cs, sn);
        }
        e(m - 1) = f;
        if (bexp != 0)
          for (f_int k = l; k <= m; ++k) {
            s(k) = std::ldexp(s(k), bexp);
            e(k) = std::ldexp(e(k), bexp);
          }
        ++iter;
        break;
      }
      default: {  // s(l) converged: make it non-negative and sort it in
        if (!(s(l) >= 0)) {
          s(l) = -s(l);
          vec.negv(l);
        }
        while (l != mm && !(s(l) >= s(l + 1))) {
          std::swap(s(l), s(l + 1));
          if (l < p) vec.swapv(l, l + 1);
          if (l < n) vec.swapu(l, l + 1);
          ++l;
        }
        iter = 0;
        passes = 0;
        --m;
        break;
      }
    }
  }
}

/* Column operations on real U and V. */
template <class R>
struct RealVectors {
  R *u, *v;
  f_int ldu, ldv, n, p;
  bool wantu, wantv;
  void rotu(f_int i, f_int j, R c, R s) {
    if (wantu) b_rot(n, at(u, ldu, 1, i), at(u, ldu, 1, j), c, s);
  }
  void rotv(f_int i, f_int j, R c, R s) {
    if (wantv) b_rot(p, at(v, ldv, 1, i), at(v, ldv, 1, j), c, s);
  }
  void swapu(f_int i, f_int j) {
    if (wantu) b_swap(n, at(u, ldu, 1, i), at(u, ldu, 1, j));
  }
  void swapv(f_int i, f_int j) {
    if (wantv) b_swap(p, at(v, ldv, 1, i), at(v, ldv, 1, j));
  }
  void negv(f_int i) {
    if (wantv) b_scal(p, R(-1), at(v, ldv, 1, i));
  }
};

/* LINPACK's dsvdc for a real type; cut_eps > 0 adds the single-precision
 * cut-off of the reduction (a column norm below (|s(1)| + 1)·cut_eps is 0). */
template <class R, class Neg>
void svdc_real(R *x, f_int ldx, f_int n, f_int p, R *s, R *e, R *u, f_int ldu, R *v, f_int ldv,
               R *work, f_int job, f_int *info, const Neg &neg, R cut_eps) {
  auto X = [&](f_int i, f_int j) -> R & { return *at(x, ldx, i, j); };
  auto U = [&](f_int i, f_int j) -> R & { return *at(u, ldu, i, j); };
  auto V = [&](f_int i, f_int j) -> R & { return *at(v, ldv, i, j); };
  const f_int jobu = (job % 100) / 10;
  const f_int ncu = jobu > 1 ? std::min(n, p) : n;
  const bool wantu = jobu != 0, wantv = job % 10 != 0;
  *info = 0;
  const f_int nct = std::min(n - 1, p), nrt = std::max<f_int>(0, std::min(p - 2, n));
  const f_int lu = std::max(nct, nrt);
  // Reduction to bidiagonal form.
  for (f_int l = 1; l <= lu; ++l) {
    if (SignalPending) process_signal();
    const f_int lp1 = l + 1;
    if (l <= nct) {
      s[l - 1] = b_nrm2(n - l + 1, &X(l, l));
      if (cut_eps > 0 && (std::fabs(s[0]) + R(1)) * cut_eps > s[l - 1]) s[l - 1] = 0;
      if (s[l - 1] != 0) {
        if (X(l, l) != 0) s[l - 1] = fsign(s[l - 1], X(l, l));
        s[l - 1] = house_scale(n - l + 1, s[l - 1], &X(l, l));
        X(l, l) = R(1) + X(l, l);
      }
      s[l - 1] = -s[l - 1];
    }
    for (f_int j = lp1; j <= p; ++j) {
      if (l <= nct && s[l - 1] != 0) {
        R t = -b_dot(n - l + 1, &X(l, l), &X(l, j)) / X(l, l);
        b_axpy(n - l + 1, t, &X(l, l), &X(l, j));
      }
      e[j - 1] = X(l, j);
    }
    if (wantu && l <= nct)
      for (f_int i = l; i <= n; ++i) U(i, l) = X(i, l);
    if (l <= nrt) {
      e[l - 1] = b_nrm2(p - l, &e[lp1 - 1]);
      if (e[l - 1] != 0) {
        if (e[lp1 - 1] != 0) e[l - 1] = fsign(e[l - 1], e[lp1 - 1]);
        e[l - 1] = house_scale(p - l, e[l - 1], &e[lp1 - 1]);
        e[lp1 - 1] = R(1) + e[lp1 - 1];
      }
      e[l - 1] = -e[l - 1];
      if (lp1 <= n && e[l - 1] != 0) {
        for (f_int i = lp1; i <= n; ++i) work[i - 1] = 0;
        for (f_int j = lp1; j <= p; ++j) b_axpy(n - l, e[j - 1], &X(lp1, j), &work[lp1 - 1]);
        for (f_int j = lp1; j <= p; ++j)
          b_axpy(n - l, -e[j - 1] / e[lp1 - 1], &work[lp1 - 1], &X(lp1, j));
      }
      if (wantv)
        for (f_int i = lp1; i <= p; ++i) V(i, l) = e[i - 1];
    }
  }
  // The bidiagonal matrix of order m.
  f_int m = std::min(p, n + 1);
  if (m < 1) return;
  const f_int nctp1 = nct + 1, nrtp1 = nrt + 1;
  if (nct < p) s[nctp1 - 1] = X(nctp1, nctp1);
  if (n < m) s[m - 1] = 0;
  if (nrtp1 < m) e[nrtp1 - 1] = X(nrtp1, m);
  e[m - 1] = 0;
  if (wantu) {  // form U
    for (f_int j = nctp1; j <= ncu; ++j) {
      for (f_int i = 1; i <= n; ++i) U(i, j) = 0;
      U(j, j) = 1;
    }
    for (f_int l = nct; l >= 1; --l) {
      if (SignalPending) process_signal();
      if (s[l - 1] != 0) {
        for (f_int j = l + 1; j <= ncu; ++j) {
          R t = -b_dot(n - l + 1, &U(l, l), &U(l, j)) / U(l, l);
          b_axpy(n - l + 1, t, &U(l, l), &U(l, j));
        }
        b_scal(n - l + 1, R(-1), &U(l, l));
        U(l, l) = R(1) + U(l, l);
        for (f_int i = 1; i <= l - 1; ++i) U(i, l) = 0;
      } else {
        for (f_int i = 1; i <= n; ++i) U(i, l) = 0;
        U(l, l) = 1;
      }
    }
  }
  if (wantv) {  // form V
    for (f_int l = p; l >= 1; --l) {
      if (SignalPending) process_signal();
      const f_int lp1 = l + 1;
      if (l <= nrt && e[l - 1] != 0)
        for (f_int j = lp1; j <= p; ++j) {
          R t = -b_dot(p - l, &V(lp1, l), &V(lp1, j)) / V(lp1, l);
          b_axpy(p - l, t, &V(lp1, l), &V(lp1, j));
        }
      for (f_int i = 1; i <= p; ++i) V(i, l) = 0;
      V(l, l) = 1;
    }
  }
  RealVectors<R> vec{u, v, ldu, ldv, n, p, wantu, wantv};
  svd_iterate(s, e, 1, m, n, p, neg, vec, info);
}

}  // namespace

#endif
