/*
 * vc_minque.cpp — MINQUE estimates (unit prior weights) of the variance
 * components: the fixed effects projected out of the cross-products, the
 * (K + 1) × (K + 1) matrix of the MINQUE equations, and their solution
 * through a singular value decomposition that keeps only the directions
 * whose singular value is large against the right-hand side.
 */
#include <cmath>
#include <vector>

#include "stats/linalg/lapack.h"
#include "stats/linalg/linpack_chol.h"
#include "stats/linalg/linpack_qr.h"
#include "stats/linalg/linpack_svd.h"
#include "core/interface/arg_check.h"
#include "stats/varcomp/varcomp.h"

/* Z'QZ, Z'Qy and y'Qy with Q = I − X(X'X)^-1 X'. */
void projzy_(f_int *p, f_int *q, double *xtx, double *xty, double *xtz, double *yty, double *zty, double *ztz,
             double *work, double *rcond, f_int *info) {
  {
    const s_arg_check check("projzy_");
    const double pd = check.size(p, "p"), qd = check.size(q, "q");
    check(xtx, pd * pd, "xtx");
    check(xty, pd, "xty");
    check(xtz, pd * qd, "xtz");
    check(yty, 1, "yty");
    check(zty, qd, "zty");
    check(ztz, qd * qd, "ztz");
    check(work, pd, "work");
    check(rcond, 1, "rcond");
    check(info, 1, "info");
  }
  const long pp = *p, qq = *q;
  *info = 0;
  *rcond = 1;
  if (pp <= 0) return;
  dpoco_(xtx, p, p, rcond, work, info);
  if (*info != 0) return;
  f_int job = 11;
  dtrsl_(xtx, p, p, xty, &job, info);
  if (*info != 0) return;
  for (long j = 0; j < qq; ++j) {
    dtrsl_(xtx, p, p, xtz + pp * j, &job, info);
    if (*info != 0) return;
  }
  f_int one = 1;
  *yty -= ddot_(p, xty, &one, xty, &one);
  for (long j = 0; j < qq; ++j) {
    const double *uj = xtz + pp * j;
    zty[j] -= ddot_(p, uj, &one, xty, &one);
    ztz[j + qq * j] -= ddot_(p, uj, &one, uj, &one);
    for (long i = 0; i < j; ++i) ztz[i + qq * j] = ztz[j + qq * i] = ztz[j + qq * i] - ddot_(p, uj, &one, xtz + pp * i, &one);
  }
}

/* The MINQUE matrix: squared Frobenius norms of the blocks Z_i'Z_k, the
 * traces of the diagonal blocks, and t in the corner. */
void kmatz_(f_int *t, f_int *q, f_int *K, f_int *m, f_int *sizes, double *ztz, double *M) {
  {
    const s_arg_check check("kmatz_");
    check(t, 1, "t");
    const double qd = check.size(q, "q"), md = check.size(m, "m");
    check(sizes, check.size(K, "K"), "sizes");
    check(ztz, qd * qd, "ztz");
    check(M, md * md, "M");
  }
  const long KK = *K, mm = *m, qq = *q;
  if (KK < 0 || mm != KK + 1) vvc::fail("the MINQUE matrix must have one row per term plus one");
  std::vector<long> first(KK + 1, 0);
  for (long k = 0; k < KK; ++k) {
    if (sizes[k] < 0) vvc::fail("term sizes must not be negative");
    first[k + 1] = first[k] + sizes[k];
  }
  if (first[KK] != qq) vvc::fail("the term sizes must add up to the number of random effects");
  for (long e = 0; e < mm * mm; ++e) M[e] = 0;
  for (long i = 0; i < KK; ++i) {
    double tr = 0;
    for (long j = first[i]; j < first[i + 1]; ++j) tr += ztz[j + qq * j];
    M[i + mm * (mm - 1)] = tr;
  }
  M[(mm - 1) + mm * (mm - 1)] = double(*t);
  for (long i = 0; i < KK; ++i)
    for (long k = i; k < KK; ++k) {
      double s = 0;
      for (long j = first[k]; j < first[k + 1]; ++j)
        for (long l = first[i]; l < first[i + 1]; ++l) s += ztz[l + qq * j] * ztz[l + qq * j];
      M[i + mm * k] = s;
    }
  for (long j = 0; j < mm; ++j)
    for (long i = j + 1; i < mm; ++i) M[i + mm * j] = M[j + mm * i];
}

/* Solves M·est = r over the leading singular directions that pass the
 * size test; M becomes its left singular vectors. */
void minqz_(f_int *, f_int *K, f_int *m, f_int *sizes, double *tol, double *yty, double *zty, double *M,
            double *V, double *s, double *r, double *est, f_int *info) {
  {
    const s_arg_check check("minqz_");
    const long KK = check.size(K, "K");
    const double md = check.size(m, "m");
    check(sizes, KK, "sizes");
    double total = 0;
    for (long i = 0; i < KK; ++i)
      if (sizes[i] > 0) total += sizes[i];
    check(tol, 1, "tol");
    check(yty, 1, "yty");
    check(zty, total, "zty");
    check(M, md * md, "M");
    check(V, md * md, "V");
    check(s, md, "s");
    check(r, md, "r");
    check(est, md, "est");
    check(info, 1, "info");
  }
  const long KK = *K, mm = *m;
  if (KK < 0 || mm != KK + 1) vvc::fail("the MINQUE matrix must have one row per term plus one");
  *info = 0;
  std::vector<double> a(M, M + mm * mm), e(mm + 1);
  f_int job = 11, ld = mm;
  dsvdc_(a.data(), &ld, m, m, s, e.data(), M, &ld, V, &ld, est, &job, info);
  if (*info != 0) {
    *info = -1;
    return;
  }
  long j0 = 0;
  for (long i = 0; i < KK; ++i) {
    if (sizes[i] < 0) vvc::fail("term sizes must not be negative");
    double ss = 0;
    for (long j = j0; j < j0 + sizes[i]; ++j) ss += zty[j] * zty[j];
    r[i] = ss;
    j0 += sizes[i];
  }
  r[mm - 1] = *yty;
  for (long i = 0; i < mm; ++i) est[i] = 0;
  *tol *= 1 + s[0];
  for (long j = 0; j < mm; ++j) {
    double d = 0;
    for (long i = 0; i < mm; ++i) d += M[i + mm * j] * r[i];
    if (s[j] < std::fabs(d) * *tol || s[j] == 0) break;  // a zero singular value carries no solution
    const double f = d / s[j];
    for (long i = 0; i < mm; ++i) est[i] += f * V[i + mm * j];
  }
}
