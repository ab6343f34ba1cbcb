/*
 * vc_core.cpp — the Woodbury reduction shared by every variance-components
 * computation: G = I + ΘZ'ZΘ = R'R, log det V* = 2·Σ log|R_ii|, and the
 * sweeps that turn plain cross-products into V*^-1-weighted ones through
 * triangular solves with R'.  Also the generalised least-squares solve, the
 * pivoted QR of the fixed effects with its rank, and a span check.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/linalg/lapack.h"
#include "stats/linalg/linpack_chol.h"
#include "stats/linalg/linpack_qr.h"
#include "core/interface/arg_check.h"
#include "stats/varcomp/varcomp.h"

/* Forms the upper triangle of G and factors it in place (G = R'R). */
void getsmw_(f_int *q, f_int *, f_int *sizes, double *ztz, double *theta, double *work, double *g,
             double *rcond, f_int *info) {
  {
    const s_arg_check check("getsmw_");
    const double qd = check.size(q, "q");
    check(sizes, 1, "sizes");
    const long terms = vvc::check_terms("getsmw_", *q, sizes);
    check(ztz, qd * qd, "ztz");
    check(theta, double(terms), "theta");
    check(work, qd, "work");
    check(g, qd * qd, "g");
    check(rcond, 1, "rcond");
    check(info, 1, "info");
  }
  const long qq = *q;
  *info = 0;
  if (qq <= 0) {
    *rcond = 1;
    return;
  }
  std::vector<long> term(qq);
  vvc::term_map(qq, sizes, term.data());
  for (long j = 0; j < qq; ++j) {
    const double tj = theta[term[j]];
    for (long i = 0; i < j; ++i) g[i + qq * j] = theta[term[i]] * tj * ztz[i + qq * j];
    g[j + qq * j] = tj * tj * ztz[j + qq * j] + 1;
  }
  dpoco_(g, q, q, rcond, work, info);
}

/* Σ log|R_ii|: half the log-determinant of G. */
double detlog_(f_int *q, double *r) {
  double s = 0;
  for (long i = 0; i < *q; ++i) s += std::log(std::fabs(r[i + *q * i]));
  return s;
}

/* w = R^-T ΘZ'y and W = R^-T Θ(X'Z)'. */
void upxz_(f_int *p, f_int *q, f_int *K, f_int *sizes, f_int *, f_int *, double *xtz, double *zty,
           double *theta, double *r, double *W, double *w, f_int *info) {
  {
    const s_arg_check check("upxz_");
    const double pd = check.size(p, "p"), qd = check.size(q, "q");
    check(sizes, check.size(K, "K"), "sizes");
    const long terms = vvc::check_terms("upxz_", *q, sizes, *K);
    check(xtz, pd * qd, "xtz");
    check(zty, qd, "zty");
    check(theta, double(terms), "theta");
    check(r, qd * qd, "r");
    check(W, qd * pd, "W");
    check(w, qd, "w");
    check(info, 1, "info");
  }
  const long pp = *p, qq = *q;
  (void)K;
  *info = 0;
  if (qq <= 0) return;
  std::vector<long> term(qq);
  vvc::term_map(qq, sizes, term.data());
  for (long i = 0; i < qq; ++i) w[i] = theta[term[i]] * zty[i];
  if ((*info = vvc::solve_rt(qq, r, w)) != 0) return;
  for (long k = 0; k < pp; ++k) {
    double *col = W + qq * k;
    for (long i = 0; i < qq; ++i) col[i] = theta[term[i]] * xtz[k + pp * i];
    if ((*info = vvc::solve_rt(qq, r, col)) != 0) return;
  }
}

/* Sweep of the random-effect products: y'V*^-1 y always; with a flag also
 * Z'V*^-1 y and Z'V*^-1 Z, keeping A = R^-T ΘZ'Z. */
void hyz_(f_int *flag, f_int *q, f_int *K, f_int *sizes, double *yty, double *zty, double *ztz, double *theta,
          double *r, double *w, double *A, f_int *info) {
  const long qq = *q;
  (void)K;
  double rc;
  getsmw_(q, K, sizes, ztz, theta, w, r, &rc, info);
  if (*info != 0 || qq <= 0) return;
  std::vector<long> term(qq);
  vvc::term_map(qq, sizes, term.data());
  for (long i = 0; i < qq; ++i) w[i] = theta[term[i]] * zty[i];
  if ((*info = vvc::solve_rt(qq, r, w)) != 0) return;
  double ww = 0;
  for (long i = 0; i < qq; ++i) ww += w[i] * w[i];
  *yty -= ww;
  if (*flag == 0) return;
  for (long j = 0; j < qq; ++j) {
    double *a = A + qq * j;
    for (long i = 0; i < qq; ++i) a[i] = theta[term[i]] * ztz[i + qq * j];
    if ((*info = vvc::solve_rt(qq, r, a)) != 0) return;
  }
  f_int one = 1;
  for (long j = 0; j < qq; ++j) {
    zty[j] -= ddot_(q, w, &one, A + qq * j, &one);
    for (long i = 0; i < qq; ++i) ztz[i + qq * j] -= ddot_(q, A + qq * i, &one, A + qq * j, &one);
  }
}

/* Sweep of the fixed-effect products with R, w and A of hyz_. */
void hx_(f_int *flag, f_int *p, f_int *q, f_int *K, f_int *sizes, double *xtx, double *xty, double *xtz,
         double *theta, double *r, double *w, double *A, double *W, f_int *info) {
  const long pp = *p, qq = *q;
  *info = 0;
  if (qq <= 0 || pp <= 0) return;
  std::vector<long> term(qq);
  vvc::term_map(qq, sizes, term.data());
  (void)K;
  for (long k = 0; k < pp; ++k) {
    double *col = W + qq * k;
    for (long i = 0; i < qq; ++i) col[i] = theta[term[i]] * xtz[k + pp * i];
    if ((*info = vvc::solve_rt(qq, r, col)) != 0) return;
  }
  f_int one = 1;
  for (long i = 0; i < pp; ++i) {
    for (long j = i; j < pp; ++j) {
      xtx[i + pp * j] -= ddot_(q, W + qq * i, &one, W + qq * j, &one);
      xtx[j + pp * i] = xtx[i + pp * j];
    }
    xty[i] -= ddot_(q, W + qq * i, &one, w, &one);
  }
  if (*flag == 0) return;
  for (long i = 0; i < pp; ++i)
    for (long l = 0; l < qq; ++l) xtz[i + pp * l] -= ddot_(q, W + qq * i, &one, A + qq * l, &one);
}

/* x = S^-1 b through the Cholesky factor of S (S is overwritten by it). */
void getalf_(f_int *m, double *S, double *b, double *x, f_int *info) {
  double rc;
  *info = 0;
  if (*m <= 0) return;
  dpoco_(S, m, m, &rc, x, info);
  if (*info != 0) return;
  for (long i = 0; i < *m; ++i) x[i] = b[i];
  f_int job = 11;
  dtrsl_(S, m, m, x, &job, info);
  if (*info != 0) return;
  job = 1;
  dtrsl_(S, m, m, x, &job, info);
}

/* Pivoted QR of X with the rank found by shrinking the leading triangle
 * while its reciprocal condition stays at or below |R11|·tol. */
void qrx_(f_int *flag, f_int *n, f_int *p, double *x, double *tol, double *qraux, double *work, f_int *pivot,
          f_int *rank, double *rcond) {
  const long pp = *p;
  rcond[0] = 1;
  rcond[1] = 0;
  *rank = pp > 0 ? std::min<long>(pp, std::max<long>(*n, 0)) : 0;  // never more than the rows
  if (pp <= 0 || *n <= 0) return;
  for (long j = 0; j < pp; ++j) pivot[j] = 0;
  if (*flag != 0) pivot[0] = 1;
  f_int job = 1;
  dqrdc_(x, n, n, p, qraux, pivot, work, &job);
  const double thr = std::fabs(x[0]) * *tol;
  for (f_int k = std::min<long>(pp, *n); k >= 2; --k) {
    double rc;
    f_int upper = 1;
    dtrco_(x, n, &k, &rc, work, &upper);
    rcond[0] = rc;
    if (rc > thr) break;
    rcond[1] = rc;
    --*rank;
  }
}

/* Norms of the columns of Y inside (first k elements of Q'y) and outside
 * (the rest) the span of the first k pivoted columns of X. */
void nulchk_(f_int *n, f_int *m, f_int *k, double *y, f_int *ldy, double *qr, f_int *ldx, double *qraux,
             double *out, f_int *info) {
  out[0] = 1;
  out[1] = 0;
  *info = 0;
  if (*k < 0 || *k > *n) vvc::fail("the span must have between 0 and n columns");
  f_int one = 1, job = 1000, rest = *n - *k;
  for (long j = 0; j < *m; ++j) {
    double *col = y + *ldy * j;
    double dummy = 0;
    if (*k > 0) dqrsl_(qr, ldx, n, k, qraux, col, &dummy, col, &dummy, &dummy, &dummy, &job, info);
    if (*info != 0) return;
    out[0] = std::min(out[0], *k > 0 ? dnrm2_(k, col, &one) : 0.0);
    out[1] = std::max(out[1], rest > 0 ? dnrm2_(&rest, col + *k, &one) : 0.0);
  }
}
