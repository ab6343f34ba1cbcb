/*
 * nnls.cpp — non-negative least squares: min ||A x - b|| subject to x >= 0,
 * by Lawson and Hanson's active-set method.
 *
 * Variables enter the passive set P one at a time by the largest component
 * of the dual vector A'(b - A x); an inner loop keeps the passive-set
 * solution feasible by moving back towards the previous iterate.  The
 * passive-set problems are solved with LAPACK's QR factorisation with column
 * pivoting, the application of its orthogonal factor and a triangular
 * solve, and every factorisation is followed by a reciprocal condition
 * estimate that stops the run when the passive columns become nearly
 * dependent.
 *
 * The inner loop's two tests use one comparison (z_i <= tol2 makes a step
 * candidate, zmin > tol2 leaves), so it never steps with alpha = big.  A
 * run that keeps cycling (more than 30 n passes of the outer loop) stops
 * with info 3, as does a passive set larger than the number of rows (its
 * columns cannot be independent).
 */
#include <algorithm>
#include <cmath>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/s_types.h"
#include "stats/linalg/lapack.h"

extern "C" void dtrsv_(const char *uplo, const char *trans, const char *diag, const f_int *n,
                       const double *a, const f_int *lda, double *x, const f_int *incx,
                       f_charlen uplo_len, f_charlen trans_len, f_charlen diag_len);

S_EXPORT void nnls_(s_int *m, s_int *n, double *A, s_int *lda, double *b, double *W, s_int *ldw,
                    double *tau, double *x, double *r, double *w, s_int *lwork, s_int *jpvt,
                    s_int *index, double *tol, s_int *info);

namespace {

const double big = 1.7976931348623157e+308;

// Reciprocal condition number of the np by np upper triangle of W.
f_int condition(s_int np, double *W, s_int ldw, double *rcond, double *work, s_int *iwork) {
  f_int nn = np, ld = ldw, inf = 0;
  if (np == 0) {
    *rcond = 1.0;
    return 0;
  }
  dtrcon_("1", "U", "N", &nn, W, &ld, rcond, work, iwork, &inf, 1, 1, 1);
  return inf;
}

// Q' y with the first k reflectors of W.
f_int apply_qt(s_int m, s_int k, double *W, s_int ldw, double *tau, double *y, double *work,
               s_int lwork) {
  if (k == 0) return 0;
  f_int mm = m, one = 1, kk = k, ld = ldw, ldc = m, lw = lwork, inf = 0;
  dormqr_("L", "T", &mm, &one, &kk, W, &ld, tau, y, &ldc, work, &lw, &inf, 1, 1);
  return inf;
}

}  // namespace

/* Non-negative least squares; see the header for the arguments. */
void nnls_(s_int *m_, s_int *n_, double *A, s_int *lda_, double *b, double *W, s_int *ldw_,
           double *tau, double *x, double *r, double *w, s_int *lwork_, s_int *jpvt,
           s_int *index, double *tol, s_int *info) {
  {
    const s_arg_check check("nnls");
    const double md = check.size(m_, "m"), nd = check.size(n_, "n");
    const double la = check.size(lda_, "lda"), lw = check.size(ldw_, "ldw"), lk = check.size(lwork_, "lwork");
    if (nd > 0 && la < md) S_error("nnls: argument lda is %ld, it must be at least m (%ld)", (long)*lda_, (long)*m_);
    if (nd > 0 && lw < md) S_error("nnls: argument ldw is %ld, it must be at least m (%ld)", (long)*ldw_, (long)*m_);
    check(A, nd > 0 ? la * (nd - 1) + md : 0, "A");
    check(b, md, "b");
    check(W, nd > 0 ? lw * (nd - 1) + md : 0, "W");
    check(tau, nd, "tau");
    check(x, nd, "x");
    check(r, md, "r");
    check(w, lk > 1 ? lk : 1, "w");
    if (w[0] != 0.0) check(w, md, "w");  // row weights
    check(jpvt, nd, "jpvt");
    check(index, nd, "index");
    check(tol, 2, "tol");
    check(info, 1, "info");
  }
  const s_int m = *m_, n = *n_, lda = *lda_, ldw = *ldw_, lwork = *lwork_;
  double tol1 = std::max(0.0, tol[0]), tol2 = std::max(0.0, tol[1]);
  if (lwork < 3 * n) {
    *info = 2;
    tol[0] = tol[1] = big;
    return;
  }
  if (w[0] != 0.0)  // row weights
    for (s_int i = 0; i < m; i++) {
      for (s_int j = 0; j < n; j++) A[i + j * lda] *= w[i];
      b[i] *= w[i];
    }
  *info = 0;
  for (s_int j = 0; j < n; j++) {
    index[j] = j + 1;
    x[j] = 0.0;
  }
  s_int np = 0;
  for (s_int i = 0; i < m; i++) r[i] = b[i];
  double rcond = big, rcondmin = big;
  auto col = [&](s_int j) { return A + (j - 1) * lda; };  // column j (1-based) of A
  auto stop = [&](s_int code) {
    *info = code;
    tol[0] = rcond;
    tol[1] = rcondmin;
  };
  for (s_int pass = 0;; pass++) {
    // the dual vector, and the zero-set variable with its largest component
    double wmax = -big;
    s_int iz = -1;
    for (s_int i = 0; i < n; i++) {
      const double *a = col(index[i]);
      double s = 0.0;
      for (s_int k = 0; k < m; k++) s += a[k] * r[k];
      w[index[i] - 1] = s;
      if (i >= np && s >= wmax) {
        wmax = s;
        iz = i;
      }
    }
    if (wmax <= tol2 || np == n) break;
    if (pass > 30 * n) return stop(3);
    std::swap(index[np], index[iz]);
    np++;
    if (np > m) return stop(3);
    double *wc = W + (np - 1) * ldw;
    const double *a = col(index[np - 1]);
    for (s_int k = 0; k < m; k++) wc[k] = a[k];
    if (apply_qt(m, np - 1, W, ldw, tau, wc, w, lwork)) return stop(4);
    {  // one reflector for the new column below the triangle
      f_int rows = m - np + 1, one = 1, ld = ldw, piv = 1, inf = 0;
      dgeqpf_(&rows, &one, wc + (np - 1), &ld, &piv, tau + (np - 1), w, &inf);
      if (inf) return stop(6);
    }
    if (condition(np, W, ldw, &rcond, w, jpvt)) return stop(5);
    rcondmin = std::min(rcondmin, rcond);
    if (rcond < tol1) return stop(1);
    for (;;) {
      for (s_int i = 0; i < n; i++) jpvt[index[i] - 1] = i < np ? 1 : 0;
      // z = the passive-set solution, in r[0..np)
      for (s_int i = 0; i < m; i++) r[i] = b[i];
      if (apply_qt(m, np, W, ldw, tau, r, w, lwork)) return stop(4);
      if (np > 0) {
        f_int nn = np, ld = ldw, one = 1;
        dtrsv_("U", "N", "N", &nn, W, &ld, r, &one, 1, 1, 1);
      }
      double zmin = big, alpha = big;
      for (s_int i = 0; i < np; i++) {
        double z = r[i];
        zmin = std::min(zmin, z);
        if (z <= tol2) {
          double xi = x[index[i] - 1];
          if (xi == 0.0) return stop(9);
          double d = std::fabs(xi - z);
          double cand = big * d > std::fabs(xi) ? xi / (xi - z) : std::fabs(xi) * d * big;
          alpha = std::min(alpha, cand);
        }
      }
      if (zmin > tol2) break;
      // move towards z until a passive variable reaches 0; it leaves P
      for (s_int j = 0; j < n; j++) x[j] *= 1.0 - alpha;
      for (s_int i = 0; i < np; i++) x[index[i] - 1] += alpha * r[i];
      s_int kept = 0;
      for (s_int i = 0; i < np; i++) {
        s_int j = index[i] - 1;
        if (std::fabs(x[j]) <= tol2)
          jpvt[j] = 0;
        else
          kept++;
      }
      np = kept;
      s_int front = 0, back = n;
      for (s_int j = 0; j < n; j++) {
        if (jpvt[j])
          index[front++] = j + 1;
        else
          index[--back] = j + 1;
      }
      for (s_int i = 0; i < np; i++) {
        const double *ac = col(index[i]);
        for (s_int k = 0; k < m; k++) W[k + i * ldw] = ac[k];
        jpvt[i] = 0;
      }
      if (np > 0) {
        f_int mm = m, nn = np, ld = ldw, inf = 0;
        dgeqpf_(&mm, &nn, W, &ld, jpvt, tau, w, &inf);
        if (inf) return stop(6);
        // permute the passive indices as the factorisation pivoted them (r is scratch)
        for (s_int i = 0; i < np; i++) r[i] = (double)index[i];
        for (s_int i = 0; i < np; i++) index[i] = (s_int)r[jpvt[i] - 1];
      }
      if (condition(np, W, ldw, &rcond, w, jpvt)) return stop(5);
      rcondmin = std::min(rcondmin, rcond);
      if (rcond < tol1) return stop(1);
    }
    // accept z
    for (s_int j = 0; j < n; j++) x[j] = 0.0;
    for (s_int i = 0; i < np; i++) x[index[i] - 1] = r[i];
    for (s_int i = 0; i < m; i++) r[i] = b[i];
    for (s_int j = 0; j < n; j++)
      if (x[j] != 0.0) {
        const double *ac = col(j + 1);
        for (s_int k = 0; k < m; k++) r[k] -= ac[k] * x[j];
      }
  }
  tol[0] = rcond;
  tol[1] = rcondmin;
}
