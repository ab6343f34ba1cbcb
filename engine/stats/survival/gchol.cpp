// Generalised LDL' decompositions of symmetric matrices that may be singular
// or indefinite, with solves and (generalised) inverses, for dense matrices
// and for block-diagonal sparse ones (bdsmatrix).
//
// A pivot is singular when its absolute value is below toler times the
// largest absolute diagonal element (toler itself when that is 0); it gets
// D = 0 and a zero column of L.  Every other pivot, negative ones included,
// counts in the rank.  The bdsmatrix forms never fill in between blocks, so
// their cost is sum b^3 plus the border terms.
//
// bdsmatrix layout (see bdsmatrix.h): packed blocks in bmat; the border
// through a row view m of nr pointers, m[c][r] = A[r][brow+c].  For a block
// index j, P(j) is the packed position of its diagonal and b'(j) = (end of
// its block) - j the length of its packed column.
#include "stats/survival/argcheck.h"
#include "stats/survival/bdsmatrix.h"

#include <cmath>

#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "stats/survival/survival.h"

namespace {

// Visits each block column: f(j, P(j), b'(j)).
template <class F>
void for_block_columns(int nblock, const int *bsize, F f) {
  long p = 0;
  int j = 0;
  for (int k = 0; k < nblock; k++) {
    int b = bsize[k];
    for (int c = 0; c < b; c++) {
      f(j, p, b - c);
      p += b - c;
      j++;
    }
  }
}

// Same, last column first.
template <class F>
void for_block_columns_back(int nblock, const int *bsize, long bdsize, int brow, F f) {
  long p = bdsize;
  int j = brow;
  for (int k = nblock - 1; k >= 0; k--) {
    int b = bsize[k];
    for (int c = b - 1; c >= 0; c--) {
      p -= b - c;
      j--;
      f(j, p, b - c);
    }
  }
}

int sum_sizes(int nblock, const int *bsize) {
  int s = 0;
  for (int k = 0; k < nblock; k++) s += bsize[k];
  return s;
}

long packed_size(int nblock, const int *bsize) {
  long s = 0;
  for (int k = 0; k < nblock; k++) s += static_cast<long>(bsize[k]) * (bsize[k] + 1) / 2;
  return s;
}

}  // namespace

/* ---- dense forms ---- */

int S_cholesky5(double **m, int n, double toler) {
  double eps = 0;
  for (int i = 0; i < n; i++)
    if (std::fabs(m[i][i]) > eps) eps = std::fabs(m[i][i]);
  double tol = eps != 0 ? eps * toler : toler;
  int rank = 0;
  for (int i = 0; i < n; i++) {
    double pivot = m[i][i];
    if (std::fabs(pivot) < tol) {
      for (int j = i; j < n; j++) m[j][i] = 0;
      continue;
    }
    rank++;
    for (int j = i + 1; j < n; j++) {
      double t = m[j][i] / pivot;
      m[j][i] = t;
      m[j][j] -= t * t * pivot;
      for (int k = j + 1; k < n; k++) m[k][j] -= t * m[k][i];
    }
  }
  return rank;
}

void S_chsolve5(double **m, int n, double *y, int flag) {
  for (int i = 0; i < n; i++) {
    double t = y[i];
    for (int j = 0; j < i; j++) t -= y[j] * m[i][j];
    y[i] = t;
  }
  if (flag == 1) {
    for (int i = 0; i < n; i++) y[i] = m[i][i] > 0 ? y[i] / std::sqrt(m[i][i]) : 0;
    return;
  }
  for (int i = n - 1; i >= 0; i--) {
    if (m[i][i] == 0) {
      y[i] = 0;
      continue;
    }
    double t = y[i] / m[i][i];
    for (int j = i + 1; j < n; j++) t -= y[j] * m[j][i];
    y[i] = t;
  }
}

void S_chinv5(double **m, int n, int flag) {
  for (int i = 0; i < n; i++) {  // D^-1 and L^-1
    if (m[i][i] == 0) {
      for (int j = i + 1; j < n; j++) m[j][i] = 0;
      continue;
    }
    m[i][i] = 1 / m[i][i];
    for (int j = i + 1; j < n; j++) {
      m[j][i] = -m[j][i];
      for (int k = 0; k < i; k++) m[j][k] += m[j][i] * m[i][k];
    }
  }
  if (flag == 1) return;
  for (int i = 0; i < n; i++) {  // L'^-1 D^-1 L^-1 into m[i][j], j >= i
    if (m[i][i] == 0) {
      for (int j = 0; j < i; j++) m[j][i] = 0;
      for (int j = i; j < n; j++) m[i][j] = 0;
      continue;
    }
    for (int j = i + 1; j < n; j++) {
      double t = m[j][i] * m[j][j];
      m[i][j] = t;
      for (int k = i; k < j; k++) m[i][k] += t * m[j][k];
    }
  }
}

/* ---- bdsmatrix forms ---- */

int S_cholesky4(double **m, int n, int nblock, int *bsize, double *bmat, double toler) {
  int brow = sum_sizes(nblock, bsize), nr = n - brow;
  double eps = 0;
  for_block_columns(nblock, bsize, [&](int, long p, int) {
    if (std::fabs(bmat[p]) > eps) eps = std::fabs(bmat[p]);
  });
  for (int c = 0; c < nr; c++)
    if (std::fabs(m[c][brow + c]) > eps) eps = std::fabs(m[c][brow + c]);
  double tol = eps > 0 ? eps * toler : toler;

  int rank = 0;
  // Positions of the diagonal of each packed column j + k are found by
  // walking: P(j+1) = P(j) + b'(j).
  for_block_columns(nblock, bsize, [&](int j, long p, int bp) {
    double pivot = bmat[p];
    if (std::fabs(pivot) < tol) {
      for (int k = 0; k < bp; k++) bmat[p + k] = 0;
      for (int c = 0; c < nr; c++) m[c][j] = 0;
      return;
    }
    rank++;
    long pk = p + bp;  // P(j+1)
    for (int k = 1; k < bp; k++) {
      double t = bmat[p + k] / pivot;
      bmat[p + k] = t;
      bmat[pk] -= t * t * pivot;
      for (int r = k + 1; r < bp; r++) bmat[pk + (r - k)] -= t * bmat[p + r];
      for (int c = 0; c < nr; c++) m[c][j + k] -= t * m[c][j];
      pk += bp - k;  // P(j+k+1)
    }
    for (int c = 0; c < nr; c++) {
      double t = m[c][j] / pivot;
      m[c][j] = t;
      m[c][brow + c] -= t * t * pivot;
      for (int q = c + 1; q < nr; q++) m[q][brow + c] -= t * m[q][j];
    }
  });
  for (int c = 0; c < nr; c++) {
    double pivot = m[c][brow + c];
    if (std::fabs(pivot) < tol) {
      for (int q = c; q < nr; q++) m[q][brow + c] = 0;
      continue;
    }
    rank++;
    for (int q = c + 1; q < nr; q++) {
      double t = m[q][brow + c] / pivot;
      m[q][brow + c] = t;
      m[q][brow + q] -= t * t * pivot;
      for (int r = q + 1; r < nr; r++) m[r][brow + q] -= t * m[r][brow + c];
    }
  }
  return rank;
}

void S_chsolve4(double **m, int n, int nblock, int *bsize, double *bmat, double *y, int flag) {
  int brow = sum_sizes(nblock, bsize), nr = n - brow;
  for_block_columns(nblock, bsize, [&](int j, long p, int bp) {  // L z = y
    for (int k = 1; k < bp; k++) y[j + k] -= y[j] * bmat[p + k];
    for (int c = 0; c < nr; c++) y[brow + c] -= y[j] * m[c][j];
  });
  for (int c = 0; c < nr; c++)
    for (int q = c + 1; q < nr; q++) y[brow + q] -= y[brow + c] * m[q][brow + c];
  if (flag == 1) {
    for_block_columns(nblock, bsize, [&](int j, long p, int) {
      y[j] = bmat[p] > 0 ? y[j] / std::sqrt(bmat[p]) : 0;
    });
    for (int c = 0; c < nr; c++) {
      double d = m[c][brow + c];
      y[brow + c] = d > 0 ? y[brow + c] / std::sqrt(d) : 0;
    }
    return;
  }
  for (int c = nr - 1; c >= 0; c--) {  // D L' x = z
    double d = m[c][brow + c];
    if (d == 0) {
      y[brow + c] = 0;
      continue;
    }
    double t = y[brow + c] / d;
    for (int q = c + 1; q < nr; q++) t -= y[brow + q] * m[q][brow + c];
    y[brow + c] = t;
  }
  for_block_columns_back(nblock, bsize, packed_size(nblock, bsize), brow,
                         [&](int j, long p, int bp) {
                           if (bmat[p] == 0) {
                             y[j] = 0;
                             return;
                           }
                           double t = y[j] / bmat[p];
                           for (int k = 1; k < bp; k++) t -= y[j + k] * bmat[p + k];
                           for (int c = 0; c < nr; c++) t -= y[brow + c] * m[c][j];
                           y[j] = t;
                         });
}

void S_chinv4(double **m, int n, int nblock, int *bsize, double *bmat, int flag) {
  int brow = sum_sizes(nblock, bsize), nr = n - brow;
  // 1. D^-1 and L^-1 over the block columns, each computed from the later
  // columns still holding L.
  for_block_columns(nblock, bsize, [&](int j, long p, int bp) {
    if (bmat[p] == 0) return;
    bmat[p] = 1 / bmat[p];
    for (int k = 1; k < bp; k++) bmat[p + k] = -bmat[p + k];
    for (int c = 0; c < nr; c++) m[c][j] = -m[c][j];
    long pk = p + bp;  // P(j+k)
    for (int k = 1; k < bp; k++) {
      double t = bmat[p + k];
      for (int r = k + 1; r < bp; r++) bmat[p + r] -= t * bmat[pk + (r - k)];
      for (int c = 0; c < nr; c++) m[c][j] -= t * m[c][j + k];
      pk += bp - k;
    }
    for (int c = 0; c < nr; c++) {
      double t = m[c][j];
      for (int q = c + 1; q < nr; q++) m[q][j] -= t * m[q][brow + c];
    }
  });
  // 2. The same over the border columns.
  for (int c = 0; c < nr; c++) {
    if (m[c][brow + c] == 0) continue;
    m[c][brow + c] = 1 / m[c][brow + c];
    for (int q = c + 1; q < nr; q++) m[q][brow + c] = -m[q][brow + c];
    for (int q = c + 1; q < nr; q++) {
      double t = m[q][brow + c];
      for (int r = q + 1; r < nr; r++) m[r][brow + c] -= t * m[r][brow + q];
    }
  }
  if (flag == 0) return;
  // 3. A^- = L'^-1 D^-1 L^-1 over the block columns.  Column j is first
  // scaled (element i becomes L^-1[i][j] D^-1[i]), then each element
  // gathers its products with the later columns, still in their step-1 form.
  for_block_columns(nblock, bsize, [&](int j, long p, int bp) {
    if (bmat[p] == 0) {
      for (int k = 0; k < bp; k++) bmat[p + k] = 0;
      for (int c = 0; c < nr; c++) m[c][j] = 0;
      return;
    }
    double s = bmat[p];
    long pk = p + bp;
    for (int k = 1; k < bp; k++) {
      double x = bmat[p + k], dk = bmat[pk];
      s += x * x * dk;
      bmat[p + k] = x * dk;
      pk += bp - k;
    }
    for (int c = 0; c < nr; c++) {
      double x = m[c][j], dc = m[c][brow + c];
      s += x * x * dc;
      m[c][j] = x * dc;
    }
    bmat[p] = s;
    pk = p + bp;
    for (int k = 1; k < bp; k++) {
      double v = bmat[p + k];
      for (int r = 1; k + r < bp; r++) v += bmat[p + k + r] * bmat[pk + r];
      for (int c = 0; c < nr; c++) v += m[c][j] * m[c][j + k];
      bmat[p + k] = v;
      pk += bp - k;
    }
    for (int c = 0; c < nr; c++) {
      double v = m[c][j];
      for (int q = c + 1; q < nr; q++) v += m[q][j] * m[q][brow + c];
      m[c][j] = v;
    }
  });
  // 4. The border square.
  for (int c = 0; c < nr; c++) {
    if (m[c][brow + c] == 0) {
      for (int q = c; q < nr; q++) {
        m[q][brow + c] = 0;
        m[c][brow + q] = 0;
      }
      continue;
    }
    double s = m[c][brow + c];
    for (int q = c + 1; q < nr; q++) {
      double x = m[q][brow + c], dq = m[q][brow + q];
      s += x * x * dq;
      m[q][brow + c] = x * dq;
    }
    m[c][brow + c] = s;
    for (int q = c + 1; q < nr; q++) {
      double v = m[q][brow + c];
      for (int r = q + 1; r < nr; r++) v += m[r][brow + c] * m[r][brow + q];
      m[q][brow + c] = v;
      m[c][brow + q] = v;
    }
  }
}

/* ---- .C entry points ---- */

namespace {

// The int copy of bsize and the border's row view, after checking that the
// blocks fit in the order n.
struct BdsArgs {
  int nblock, n;
  int *bsize;
  double **rmat;
};

BdsArgs bds_args(const char *who, s_int *nblock, s_int *bsize, s_int *n, double *bmat,
                 double *rmat) {
  const survival::ArgCheck check(who);
  check(nblock, 1, "nblock");
  check(n, 1, "n");
  if (static_cast<int>(*nblock) > 0) check(bsize, static_cast<int>(*nblock), "bsize");
  BdsArgs a{};
  a.nblock = static_cast<int>(*nblock);
  a.n = static_cast<int>(*n);
  if (a.nblock < 0 || a.n < 0) S_error("%s: negative size", who);
  a.bsize = static_cast<int *>(S_alloc_no_s_evaluator(a.nblock > 0 ? a.nblock : 1, sizeof(int)));
  long brow = 0;
  for (int k = 0; k < a.nblock; k++) {
    a.bsize[k] = static_cast<int>(bsize[k]);
    if (a.bsize[k] < 1)
      S_error("%s: block %d has size %d, it must be at least 1", who, k + 1, a.bsize[k]);
    brow += a.bsize[k];
  }
  if (brow > a.n) S_error("%s: the blocks cover %ld rows, more than the order %d", who, brow, a.n);
  double packed = 0;
  for (int k = 0; k < a.nblock; k++) packed += a.bsize[k] * (a.bsize[k] + 1.0) / 2;
  check(bmat, packed, "bmat");
  int nr = a.n - static_cast<int>(brow);
  check(rmat, static_cast<double>(a.n) * nr, "rmat");
  a.rmat = nr > 0 ? S_dmatrix(rmat, a.n, nr) : nullptr;
  return a;
}

}  // namespace

void S_gchol(s_int *n, double *x, double *toler) {
  const survival::ArgCheck check("S_gchol");
  check(n, 1, "n");
  int nn = static_cast<int>(*n);
  if (nn < 0) S_error("S_gchol: negative size");
  check(x, static_cast<double>(nn) * nn, "x");
  check(toler, 1, "toler");
  double **m = S_dmatrix(x, nn, nn);
  *toler = S_cholesky5(m, nn, *toler);
  for (int i = 0; i < nn; i++)
    for (int j = i + 1; j < nn; j++) m[i][j] = 0;
}

void S_gchol_solve(s_int *n, double *x, double *y, s_int *flag) {
  const survival::ArgCheck check("S_gchol_solve");
  check(n, 1, "n");
  int nn = static_cast<int>(*n);
  if (nn < 0) S_error("S_gchol_solve: negative size");
  check(x, static_cast<double>(nn) * nn, "x");
  check(y, nn, "y");
  check(flag, 1, "flag");
  S_chsolve5(S_dmatrix(x, nn, nn), nn, y, static_cast<int>(*flag));
}

void S_gchol_inv(s_int *n, double *x, s_int *flag) {
  const survival::ArgCheck check("S_gchol_inv");
  check(n, 1, "n");
  int nn = static_cast<int>(*n);
  if (nn < 0) S_error("S_gchol_inv: negative size");
  check(x, static_cast<double>(nn) * nn, "x");
  check(flag, 1, "flag");
  double **m = S_dmatrix(x, nn, nn);
  int f = static_cast<int>(*flag);
  S_chinv5(m, nn, f);
  if (f == 1) {
    for (int i = 0; i < nn; i++) {
      m[i][i] = 1;
      for (int j = i + 1; j < nn; j++) m[i][j] = 0;
    }
  } else {
    for (int i = 0; i < nn; i++)
      for (int j = i + 1; j < nn; j++) m[j][i] = m[i][j];
  }
}

void S_gchol_bds(s_int *nblock, s_int *bsize, s_int *n, double *bmat, double *rmat,
                 double *toler) {
  BdsArgs a = bds_args("S_gchol_bds", nblock, bsize, n, bmat, rmat);
  survival::ArgCheck("S_gchol_bds")(toler, 1, "toler");
  *toler = S_cholesky4(a.rmat, a.n, a.nblock, a.bsize, bmat, *toler);
}

void S_gchol_bdsinv(s_int *nblock, s_int *bsize, s_int *n, double *bmat, double *rmat,
                    double *toler, s_int *flag) {
  BdsArgs a = bds_args("S_gchol_bdsinv", nblock, bsize, n, bmat, rmat);
  survival::ArgCheck("S_gchol_bdsinv")(toler, 1, "toler");
  survival::ArgCheck("S_gchol_bdsinv")(flag, 1, "flag");
  int f = static_cast<int>(*flag);
  if (f == 0 || f == 2) *toler = S_cholesky4(a.rmat, a.n, a.nblock, a.bsize, bmat, *toler);
  S_chinv4(a.rmat, a.n, a.nblock, a.bsize, bmat, f <= 1 ? 1 : 0);
}

void S_gchol_bdssolve(s_int *nblock, s_int *bsize, s_int *n, double *bmat, double *rmat,
                      double *toler, double *y, s_int *flag) {
  BdsArgs a = bds_args("S_gchol_bdssolve", nblock, bsize, n, bmat, rmat);
  const survival::ArgCheck check("S_gchol_bdssolve");
  check(toler, 1, "toler");
  check(y, a.n, "y");
  check(flag, 1, "flag");
  int f = static_cast<int>(*flag);
  if (f == 0 || f == 2) S_cholesky4(a.rmat, a.n, a.nblock, a.bsize, bmat, *toler);
  S_chsolve4(a.rmat, a.n, a.nblock, a.bsize, bmat, y, f >= 2 ? 1 : 0);
}
