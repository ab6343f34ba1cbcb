/*
 * svd_variants.cpp — the variants of LINPACK's singular value
 * decomposition: dsvdcs_ (relative negligibility tests with eps = 2^-52),
 * ssvdcs_ (single precision, LINPACK's tests, and a reduction cut-off that
 * treats a remaining column norm below (|s(1)| + 1)·eps as zero), zsvdcs_
 * (double complex) and dsvdc1_ (dimensions as a pair).
 *
 * zsvdcs_ reduces X to a complex bidiagonal matrix by Householder
 * transformations (inner products conjugate their first vector), makes the
 * bidiagonal real by scaling its rows and columns with unit-modulus factors
 * (carried into U and V), then runs the real QR iteration of svd_core.h on
 * the real parts with rotations applied to the complex columns of U and V.
 */
#include <cfloat>
#include <cmath>

#include "core/interface/arg_check.h"
#include "stats/linalg/linpack_svd.h"
#include "stats/linalg/svd_core.h"

using linpack::cabs1;
using linpack::cdiv;
using linpack::cmod;
using linpack::fz;
using linpack::tozc;
using linpack::zc;

/* dsvdc_ with tests relative to the machine precision. */
void dsvdcs_(double *x, f_int *ldx, f_int *n, f_int *p, double *s, double *e, double *u,
             f_int *ldu, double *v, f_int *ldv, double *work, f_int *job, f_int *info) {
  svdc_real(x, *ldx, *n, *p, s, e, u, *ldu, v, *ldv, work, *job, info, NegligEps{DBL_EPSILON},
            0.0);
}

/* Single-precision SVD; eps is the unit roundoff 2^-24. */
void ssvdcs_(float *x, f_int *ldx, f_int *n, f_int *p, float *s, float *e, float *u, f_int *ldu,
             float *v, f_int *ldv, float *work, f_int *job, f_int *info) {
  svdc_real(x, *ldx, *n, *p, s, e, u, *ldu, v, *ldv, work, *job, info, NegligExact{},
            FLT_EPSILON / 2);
}

/* dsvdcs_ with leading dimensions n (x, u) and p (v). */
void dsvdc1_(double *x, f_int *xdims, f_int *job, double *work, double *e, double *s, double *u,
             double *v, f_int *info) {
  const s_arg_check check("dsvdc1");
  check(xdims, 2, "xdims");
  f_int n = check.size(&xdims[0], "xdims[1]"), p = check.size(&xdims[1], "xdims[2]");
  check(job, 1, "job");
  const long ucols = *job / 10 % 10 == 0 ? 0 : *job / 10 % 10 == 1 ? n : (n < p ? n : p);
  check(x, double(n) * p, "x");
  check(work, n, "work");
  check(e, p, "e");
  check(s, n + 1 < p ? n + 1 : p, "s");
  check(u, double(n) * ucols, "u");
  if (*job % 10 != 0) check(v, double(p) * p, "v");
  check(info, 1, "info");
  dsvdcs_(x, &n, &n, &p, s, e, u, &n, v, &p, work, job, info);
}

namespace {

/* b / |b| (b ≠ 0).  Below the smallest normal number |b| has lost digits
 * and the quotient would be off unit modulus (U and V would lose
 * orthogonality by as much), so b is first brought near 1 by a power of 2. */
zc unit_phase(zc b) {
  const double t = cmod(b);
  if (!(t < DBL_MIN)) return b / t;
  int k;
  std::frexp(t, &k);
  const zc bs(std::ldexp(b.real(), -k), std::ldexp(b.imag(), -k));
  return bs / cmod(bs);
}

/* |a| carrying the phase of b (b ≠ 0). */
zc csign(zc a, zc b) { return cmod(a) * unit_phase(b); }

/* house_scale of svd_core.h for complex vectors: x(1..len) / h, h the norm
 * carrying the phase of x(1); below the smallest normal number x is first
 * brought near 1 by a power of 2 and normalised by its own norm. */
zc zhouse_scale(f_int len, zc h, zc *x) {
  if (!(cmod(h) < DBL_MIN)) {
    zc r = cdiv(zc(1.0, 0.0), h);
    zscal_(&len, fz(&r), fz(x), &ONE);
    return h;
  }
  int k;
  std::frexp(cmod(h), &k);
  for (f_int i = 0; i < len; ++i)
    x[i] = zc(std::ldexp(x[i].real(), -k), std::ldexp(x[i].imag(), -k));
  zc hs(dznrm2_(&len, fz(x), &ONE), 0.0);
  if (cabs1(x[0]) != 0) hs = csign(hs, x[0]);
  zc r = cdiv(zc(1.0, 0.0), hs);
  zscal_(&len, fz(&r), fz(x), &ONE);
  return zc(std::ldexp(hs.real(), k), std::ldexp(hs.imag(), k));
}

struct ComplexVectors {
  zc *u, *v;
  f_int ldu, ldv, n, p;
  bool wantu, wantv;
  void rot(f_int len, zc *a, zc *b, double c, double s) {
    zdrot_(&len, fz(a), &ONE, fz(b), &ONE, &c, &s);
  }
  void rotu(f_int i, f_int j, double c, double s) {
    if (wantu) rot(n, at(u, ldu, 1, i), at(u, ldu, 1, j), c, s);
  }
  void rotv(f_int i, f_int j, double c, double s) {
    if (wantv) rot(p, at(v, ldv, 1, i), at(v, ldv, 1, j), c, s);
  }
  void swapu(f_int i, f_int j) {
    if (wantu) zswap_(&n, fz(at(u, ldu, 1, i)), &ONE, fz(at(u, ldu, 1, j)), &ONE);
  }
  void swapv(f_int i, f_int j) {
    if (wantv) zswap_(&p, fz(at(v, ldv, 1, i)), &ONE, fz(at(v, ldv, 1, j)), &ONE);
  }
  void negv(f_int i) {
    zc m1(-1.0, 0.0);
    if (wantv) zscal_(&p, fz(&m1), fz(at(v, ldv, 1, i)), &ONE);
  }
};

}  // namespace

/* The double-complex singular value decomposition. */
void zsvdcs_(f_dcomplex *xf, f_int *ldx_, f_int *n_, f_int *p_, f_dcomplex *sf, f_dcomplex *ef,
             f_dcomplex *uf, f_int *ldu_, f_dcomplex *vf, f_int *ldv_, f_dcomplex *workf,
             f_int *job_, f_int *info) {
  {
    const s_arg_check check("zsvdcs");
    const long n = check.size(n_, "n"), p = check.size(p_, "p");
    const long ldx = check.size(ldx_, n > 1 ? n : 1, "ldx");
    check(job_, 1, "job");
    const long a = *job_ / 10 % 10, ucols = a == 0 ? 0 : a == 1 ? n : (n < p ? n : p);
    check(xf, double(ldx) * p, "x");
    check(sf, n + 1 < p ? n + 1 : p, "s");
    check(ef, p, "e");
    if (ucols > 0) check(uf, double(check.size(ldu_, n > 1 ? n : 1, "ldu")) * ucols, "u");
    if (*job_ % 10 != 0) check(vf, double(check.size(ldv_, p > 1 ? p : 1, "ldv")) * p, "v");
    check(workf, n, "work");
    check(info, 1, "info");
  }
  zc *x = reinterpret_cast<zc *>(xf), *s = reinterpret_cast<zc *>(sf);
  zc *e = reinterpret_cast<zc *>(ef), *u = reinterpret_cast<zc *>(uf);
  zc *v = reinterpret_cast<zc *>(vf), *work = reinterpret_cast<zc *>(workf);
  const f_int ldx = *ldx_, n = *n_, p = *p_, ldu = *ldu_, ldv = *ldv_, job = *job_;
  auto X = [&](f_int i, f_int j) -> zc & { return *at(x, ldx, i, j); };
  auto U = [&](f_int i, f_int j) -> zc & { return *at(u, ldu, i, j); };
  auto V = [&](f_int i, f_int j) -> zc & { return *at(v, ldv, i, j); };
  auto zdot = [](f_int len, zc *a, zc *b) { return tozc(zdotc_(&len, fz(a), &ONE, fz(b), &ONE)); };
  auto zax = [](f_int len, zc a, zc *xx, zc *yy) { zaxpy_(&len, fz(&a), fz(xx), &ONE, fz(yy), &ONE); };
  auto zsc = [](f_int len, zc a, zc *xx) { zscal_(&len, fz(&a), fz(xx), &ONE); };
  auto nrm = [](f_int len, zc *xx) { return dznrm2_(&len, fz(xx), &ONE); };
  const f_int jobu = (job % 100) / 10;
  const f_int ncu = jobu > 1 ? std::min(n, p) : n;
  const bool wantu = jobu != 0, wantv = job % 10 != 0;
  *info = 0;
  const f_int nct = std::min(n - 1, p), nrt = std::max<f_int>(0, std::min(p - 2, n));
  const f_int lu = std::max(nct, nrt);
  const zc one(1.0, 0.0);
  for (f_int l = 1; l <= lu; ++l) {
    const f_int lp1 = l + 1;
    if (l <= nct) {
      s[l - 1] = zc(nrm(n - l + 1, &X(l, l)), 0.0);
      if (cabs1(s[l - 1]) != 0) {
        if (cabs1(X(l, l)) != 0) s[l - 1] = csign(s[l - 1], X(l, l));
        s[l - 1] = zhouse_scale(n - l + 1, s[l - 1], &X(l, l));
        X(l, l) = one + X(l, l);
      }
      s[l - 1] = -s[l - 1];
    }
    for (f_int j = lp1; j <= p; ++j) {
      if (l <= nct && cabs1(s[l - 1]) != 0) {
        zc t = -cdiv(zdot(n - l + 1, &X(l, l), &X(l, j)), X(l, l));
        zax(n - l + 1, t, &X(l, l), &X(l, j));
      }
      e[j - 1] = std::conj(X(l, j));
    }
    if (wantu && l <= nct)
      for (f_int i = l; i <= n; ++i) U(i, l) = X(i, l);
    if (l <= nrt) {
      e[l - 1] = zc(nrm(p - l, &e[lp1 - 1]), 0.0);
      if (cabs1(e[l - 1]) != 0) {
        if (cabs1(e[lp1 - 1]) != 0) e[l - 1] = csign(e[l - 1], e[lp1 - 1]);
        e[l - 1] = zhouse_scale(p - l, e[l - 1], &e[lp1 - 1]);
        e[lp1 - 1] = one + e[lp1 - 1];
      }
      e[l - 1] = -std::conj(e[l - 1]);
      if (lp1 <= n && cabs1(e[l - 1]) != 0) {
        for (f_int i = lp1; i <= n; ++i) work[i - 1] = 0;
        for (f_int j = lp1; j <= p; ++j) zax(n - l, e[j - 1], &X(lp1, j), &work[lp1 - 1]);
        for (f_int j = lp1; j <= p; ++j)
          zax(n - l, std::conj(cdiv(-e[j - 1], e[lp1 - 1])), &work[lp1 - 1], &X(lp1, j));
      }
      if (wantv)
        for (f_int i = lp1; i <= p; ++i) V(i, l) = e[i - 1];
    }
  }
  f_int m = std::min(p, n + 1);
  if (m < 1) return;
  const f_int nctp1 = nct + 1, nrtp1 = nrt + 1;
  if (nct < p) s[nctp1 - 1] = X(nctp1, nctp1);
  if (n < m) s[m - 1] = 0;
  if (nrtp1 < m) e[nrtp1 - 1] = X(nrtp1, m);
  e[m - 1] = 0;
  if (wantu) {
    for (f_int j = nctp1; j <= ncu; ++j) {
      for (f_int i = 1; i <= n; ++i) U(i, j) = 0;
      U(j, j) = one;
    }
    for (f_int l = nct; l >= 1; --l) {
      if (cabs1(s[l - 1]) != 0) {
        for (f_int j = l + 1; j <= ncu; ++j) {
          zc t = -cdiv(zdot(n - l + 1, &U(l, l), &U(l, j)), U(l, l));
          zax(n - l + 1, t, &U(l, l), &U(l, j));
        }
        zsc(n - l + 1, zc(-1.0, 0.0), &U(l, l));
        U(l, l) = one + U(l, l);
        for (f_int i = 1; i <= l - 1; ++i) U(i, l) = 0;
      } else {
        for (f_int i = 1; i <= n; ++i) U(i, l) = 0;
        U(l, l) = one;
      }
    }
  }
  if (wantv) {
    for (f_int l = p; l >= 1; --l) {
      const f_int lp1 = l + 1;
      if (l <= nrt && cabs1(e[l - 1]) != 0)
        for (f_int j = lp1; j <= p; ++j) {
          zc t = -cdiv(zdot(p - l, &V(lp1, l), &V(lp1, j)), V(lp1, l));
          zax(p - l, t, &V(lp1, l), &V(lp1, j));
        }
      for (f_int i = 1; i <= p; ++i) V(i, l) = 0;
      V(l, l) = one;
    }
  }
  // Make the bidiagonal real: unit-modulus factors move into U and V.
  for (f_int i = 1; i <= m; ++i) {
    if (cabs1(s[i - 1]) != 0) {
      double t = cmod(s[i - 1]);
      zc r = unit_phase(s[i - 1]);
      s[i - 1] = t;
      if (i < m) e[i - 1] = cdiv(e[i - 1], r);
      if (wantu && i <= n) zsc(n, r, &U(1, i));  // s(n + 1) is 0 but after a NaN
    }
    if (i == m) break;
    if (cabs1(e[i - 1]) != 0) {
      double t = cmod(e[i - 1]);
      zc r = t < DBL_MIN ? std::conj(unit_phase(e[i - 1])) : cdiv(zc(t, 0.0), e[i - 1]);
      e[i - 1] = t;
      s[i] = s[i] * r;
      if (wantv) zsc(p, r, &V(1, i + 1));
    }
  }
  ComplexVectors vec{u, v, ldu, ldv, n, p, wantu, wantv};
  svd_iterate(reinterpret_cast<double *>(s), reinterpret_cast<double *>(e), 2, m, n, p,
              NegligEpsComplex{DBL_EPSILON}, vec, info);
}
