/*
 * glmx_lpcheck.cpp — which candidate observations of a censored fit may
 * stay: projection of the candidate directions onto the deficient
 * directions of the Cholesky factor, a Gauss-Jordan elimination for a basis
 * among them and simplex-style pivoting that clears the columns that cannot
 * be kept.  Works in place on the caller's storage.
 *
 * The pivoting is bounded in its number of passes, so it always ends, even
 * on degenerate data that could revisit a basis.
 */
#include <cmath>

#include "glmx/core/glmx.h"
#include "core/interface/arg_check.h"

// Elements lie *inc apart, so v must reach index (*n - 1) * *inc; a count of zero or less writes
// nothing.
void dset_(long *n, double *value, double *v, long *inc) {
  for (long i = 0; i < *n; i++) v[i * *inc] = *value;
}
void iset_(long *n, long *value, long *v, long *inc) {
  for (long i = 0; i < *n; i++) v[i * *inc] = *value;
}

// A is viewed as p by m, one candidate per column, and R as p by p. The views are made only after
// the sizes and arrays have gone through the checks.
void lpCheck(long *m, long *p, double *A, double *R, long *keep, long *order, double *x) {
  const s_arg_check check("lpCheck");
  const double rows = static_cast<double>(check.size(m, "m"));
  const double cols = static_cast<double>(check.size(p, "p"));
  check(A, rows * cols, "A");
  check(R, cols * cols, "R");
  check(keep, rows, "keep");
  check(order, rows, "order");
  check(x, rows, "x");
  if (*m <= 0) return;
  glmxRealMatrix a(A, *p, *m), r(R, *p, *p);
  glmxIntVector k(keep, *m), o(order, *m);
  glmxRealVector xx(x, *m);
  lpCheckInt(a, r, k, o, xx);
}

// Elimination through the rows of R clears A in each row whose diagonal is nonzero, so only rows
// of deficient directions reach lpCheckElim. An exact zero on the diagonal is the mark of such a
// direction, which is why glmxModel::setAdd zeroes small pivots first.
void lpCheckInt(glmxRealMatrix &A, const glmxRealMatrix &R, glmxIntVector &keep,
                glmxIntVector &order, glmxRealVector &x) {
  const double tol = 1e-8;
  long p = A.nrow, m = A.ncol;
  if (m <= 0) return;
  for (long i = 0; i < p; i++) {
    double nrm = 0;
    for (long k = 0; k <= i; k++) nrm += R(k, i) * R(k, i);
    nrm = std::sqrt(nrm);
    double rii = R(i, i);
    if (std::fabs(rii) > 0) {
      for (long j = 0; j < m; j++) {
        double f = -A(i, j) / rii;
        for (long k = i + 1; k < p; k++) A(k, j) += f * R(i, k);
        A(i, j) = 0;
      }
    } else {
      double d = 0;
      for (long j = 0; j < m; j++) d = std::fmax(d, std::fabs(A(i, j)));
      // Scaling to a largest entry of 1 lets one tolerance serve each deficient row; a row that is
      // tiny against its column of R counts as zero.
      if (d > nrm * tol)
        for (long j = 0; j < m; j++) A(i, j) /= d;
      else
        for (long j = 0; j < m; j++) A(i, j) = 0;
    }
  }
  long nfree = 0;
  long r = lpCheckElim(A, tol, keep, order, nfree);
  // With as many independent columns as free ones, A w = 0 has only the zero solution, so the
  // pivoting could keep nothing more.
  if (nfree > r) lpCheckLp(A, r, tol, keep, order, x);
}

// Fills order from both ends: nonbasic columns from the front, the basic column of pivot row i at
// m - 1 - i. With m = 5 and pivots on columns 0 and 2, order becomes 1, 3, 4, 2, 0. lpCheckLp
// relies on this layout.
long lpCheckElim(glmxRealMatrix &A, double tol, glmxIntVector &keep, glmxIntVector &order,
                 long &nfree) {
  long p = A.nrow, m = A.ncol, r = 0;
  nfree = m;
  for (long c = 0; c < m; c++) order(c) = 0;
  for (long c = 0; c < m; c++) {
    keep(c) = 0;
    double mx = 0;
    for (long i = 0; i < p; i++) mx = std::fmax(mx, std::fabs(A(i, c)));
    if (mx < tol) {
      order(c - r) = c;
      keep(c) = 1;
      nfree--;
      continue;
    }
    for (long i = 0; i < p; i++) A(i, c) /= mx;
    long elims = 0, limit = r + 1 < p ? r + 1 : p;
    bool pivoted = false;
    for (long a = 0; a < p && elims < limit; a++) {
      if (std::fabs(A(a, c)) <= tol) continue;
      if (a < r) {
        long f = order(m - a - 1);
        double t = -A(a, c);
        // A basic column stores its multipliers with the reciprocal pivot on row a, so earlier
        // pivots can be replayed on column c. A(a, c) is cleared before the second loop so that it
        // ends as t times that reciprocal.
        for (long i = a + 1; i < p; i++) A(i, c) += t * A(i, f);
        A(a, c) = 0;
        for (long i = 0; i <= a; i++) A(i, c) += t * A(i, f);
        elims++;
      } else {
        double s = 1 / A(a, c);
        for (long i = a; i < p; i++) A(i, c) *= s;
        for (long i = 0; i < r; i++) A(i, c) *= s;
        order(m - r - 1) = c;
        r++;
        // r has already grown, so the pivot row belongs at r - 1. The swap spans every column
        // because stored multipliers and columns not yet reached must share one row order.
        if (a >= r)
          for (long j = 0; j < m; j++) {
            double t = A(a, j);
            A(a, j) = A(r - 1, j);
            A(r - 1, j) = t;
          }
        A(r - 1, c) = s;
        pivoted = true;
        break;
      }
    }
    if (!pivoted) {
      double big = 0;
      for (long i = 0; i < r; i++) big = std::fmax(big, std::fabs(A(i, c)));
      if (big < tol) keep(c) = 1;
      order(c - r) = c;
    }
  }
  return r;
}

// Seeks nonnegative weights w with A w = 0 that are positive on the marked columns. Row i
// expresses the weight of its basic column as the sum of A(i, c) times the nonbasic weights, and x
// holds the marks. Columns already kept start unmarked, since they need no support.
void lpCheckLp(glmxRealMatrix &A, long r, double tol, glmxIntVector &keep, glmxIntVector &order,
               glmxRealVector &x) {
  long m = A.ncol, nb = m - r;
  for (long j = 0; j < m; j++) x(j) = keep(j) ? 0 : 1;
  long q = 0;
  // Every pass either pivots or zeroes at least one indicator; the bound
  // only guards against a degenerate cycle.
  long limit = 50 * (m + 1) * (r + 1) + 1000;
  for (long pass = 0; pass < limit; pass++) {
    double best = 0;
    for (long i = 0; i < r; i++) {
      double v = x(order(m - 1 - i));
      for (long k = 0; k < nb; k++) v -= x(order(k)) * A(i, order(k));
      if (v > best) {
        best = v;
        q = i;
      }
    }
    if (best <= tol) break;
    long kk = -1;
    for (long k = 0; k < nb && kk < 0; k++)
      if (A(q, order(k)) > tol) kk = k;
    if (kk >= 0) {
      long c = order(kk), Bq = order(m - 1 - q);
      double s = 1 / A(q, c);
      for (long i = 0; i < r; i++) A(i, c) *= s;
      A(q, c) = s;
      for (long k2 = 0; k2 < nb; k2++) {
        if (k2 == kk) continue;
        long c2 = order(k2);
        double t = -A(q, c2);
        for (long i = 0; i < r; i++) A(i, c2) += t * A(i, c);
        A(q, c2) = t * s;
      }
      // The leaving column Bq becomes nonbasic and takes over the exchanged column; c is basic
      // from here, so its own entries are no longer read.
      for (long i = 0; i < r; i++) A(i, Bq) = A(i, c);
      order(kk) = Bq;
      order(m - 1 - q) = c;
    } else {
      // Without a positive coefficient in the row, nonnegative weights cannot lift the basic
      // weight above zero. It and the columns with negative coefficients are then zero in every
      // solution, so their marks go.
      for (long k = 0; k < nb; k++)
        if (A(q, order(k)) < -tol) x(order(k)) = 0;
      x(order(m - 1 - q)) = 0;
    }
  }
  for (long j = 0; j < m; j++)
    if (x(j) > 0) keep(j) = 1;
}
