/*
 * matrix_props.cpp — matrix property tests (symmetric/Hermitian, unit
 * diagonal, lower/upper triangular, orthogonal and normalised rows and
 * columns) in a real and a complex version, their drivers dlachk_/zlachk_,
 * the strided largest-element helpers, and the product shape rule
 * S_multdim.
 *
 * Design: every property routine feeds its deviations, in scan order, to a
 * small Scan record that implements both modes of the result cell: a test
 * within a tolerance (stops at the first deviation above it) or a measure
 * (the largest deviation, where a NaN deviation replaces the running value
 * and is replaced by the next one).  The size of a complex deviation is
 * |re| + |im|.  Rows are read in place through strided BLAS dot products.
 */
#include <cfloat>
#include <cmath>

#include "core/interface/arg_check.h"
#include "stats/linalg/matlib.h"

namespace {

inline double cabs1(zc z) { return std::fabs(z.r) + std::fabs(z.i); }

struct Scan {
  bool test;
  double tol;
  double value = 0;
  bool failed = false;
  explicit Scan(double cell) : test(cell >= 0), tol(cell) {}
  // Takes one deviation; false once a test has failed.
  bool add(double dev) {
    if (test) {
      if (dev > tol) failed = true;
      return !failed;
    }
    if (!(value > dev)) value = dev;
    return true;
  }
  void finish(double *cell) const { *cell = test ? (failed ? 0.0 : 1.0) : value; }
};

// The answer for a shape to which the property cannot apply.
inline void cannot_apply(double *cell) { *cell = *cell >= 0 ? 0.0 : DBL_MAX; }

const f_int kOne = 1;

}  // namespace

S_EXPORT double ddamax_(f_int *n, double *x, f_int *incx) {
  if (*n < 1) return -DBL_MAX;
  const f_int inc = *incx;
  f_int pos = inc < 0 ? (1 - *n) * inc : 0;
  double best = std::fabs(x[pos]);
  for (f_int i = 1; i < *n; ++i) {
    pos += inc;
    const double v = std::fabs(x[pos]);
    if (!(best >= v)) best = v;
  }
  return best;
}

S_EXPORT double dzamax_(f_int *n, zc *zx, f_int *incx) {
  if (*n < 1) return -DBL_MAX;
  const f_int inc = *incx;
  f_int pos = inc < 0 ? (1 - *n) * inc : 0;
  double best = cabs1(zx[pos]);
  for (f_int i = 1; i < *n; ++i) {
    pos += inc;
    const double v = cabs1(zx[pos]);
    if (!(best >= v)) best = v;
  }
  return best;
}

// ---- real properties --------------------------------------------------------

S_EXPORT void dissys_(f_int *m_, f_int *n_, double *a, double *cell) {
  const f_int m = *m_, n = *n_;
  if (m != n) return cannot_apply(cell);
  Scan s(*cell);
  for (f_int j = 0; j < n && !s.failed; ++j)
    for (f_int i = j + 1; i < m; ++i)
      if (!s.add(std::fabs(a[i + j * m] - a[j + i * m]))) break;
  s.finish(cell);
}

S_EXPORT void disuds_(f_int *m_, f_int *n_, double *a, double *cell) {
  const f_int m = *m_, k = *m_ < *n_ ? *m_ : *n_;
  Scan s(*cell);
  for (f_int i = 0; i < k; ++i)
    if (!s.add(std::fabs(a[i + i * m] - 1.0))) break;
  s.finish(cell);
}

S_EXPORT void dislts_(f_int *m_, f_int *n_, double *a, double *cell) {
  const f_int m = *m_, n = *n_;
  Scan s(*cell);
  if (m > 0)
    for (f_int j = 2; j <= n; ++j) {
      f_int cnt = j - 1 < m ? j - 1 : m;
      if (!s.add(ddamax_(&cnt, a + (j - 1) * m, const_cast<f_int *>(&kOne)))) break;
    }
  s.finish(cell);
}

S_EXPORT void disuts_(f_int *m_, f_int *n_, double *a, double *cell) {
  const f_int m = *m_, n = *n_;
  Scan s(*cell);
  const f_int last = m - 1 < n ? m - 1 : n;
  for (f_int j = 1; j <= last; ++j) {
    f_int cnt = m - j;
    if (!s.add(ddamax_(&cnt, a + j + (j - 1) * m, const_cast<f_int *>(&kOne)))) break;
  }
  s.finish(cell);
}

S_EXPORT void disors_(f_int *m_, f_int *n_, double *a, double *cell) {
  f_int m = *m_, n = *n_;
  if (m == 1) return cannot_apply(cell);
  Scan s(*cell);
  for (f_int i = 0; i + 1 < m && !s.failed; ++i)
    for (f_int k = i + 1; k < m; ++k)
      if (!s.add(std::fabs(ddot_(&n, a + i, &m, a + k, &m)))) break;
  s.finish(cell);
}

S_EXPORT void disocs_(f_int *m_, f_int *n_, double *a, double *cell) {
  f_int m = *m_, n = *n_;
  if (n == 1) return cannot_apply(cell);
  Scan s(*cell);
  for (f_int j = 0; j + 1 < n && !s.failed; ++j)
    for (f_int l = j + 1; l < n; ++l)
      if (!s.add(std::fabs(ddot_(&m, a + j * m, &kOne, a + l * m, &kOne)))) break;
  s.finish(cell);
}

S_EXPORT void disnrs_(f_int *m_, f_int *n_, double *a, double *cell) {
  f_int m = *m_, n = *n_;
  Scan s(*cell);
  for (f_int i = 0; i < m; ++i)
    if (!s.add(std::fabs(1.0 - ddot_(&n, a + i, &m, a + i, &m)))) break;
  s.finish(cell);
}

S_EXPORT void disncs_(f_int *m_, f_int *n_, double *a, double *cell) {
  f_int m = *m_, n = *n_;
  Scan s(*cell);
  for (f_int j = 0; j < n; ++j)
    if (!s.add(std::fabs(1.0 - ddot_(&m, a + j * m, &kOne, a + j * m, &kOne)))) break;
  s.finish(cell);
}

// ---- complex properties -----------------------------------------------------

S_EXPORT void zishes_(f_int *m_, f_int *n_, zc *a, double *cell) {
  const f_int m = *m_, n = *n_;
  if (m != n) return cannot_apply(cell);
  Scan s(*cell);
  if (!(s.test && m == 1))  // a 1-by-1 matrix passes the test unchecked
    for (f_int j = 0; j < n && !s.failed; ++j)
      for (f_int i = j; i < m; ++i) {
        const zc x = a[i + j * m], y = a[j + i * m];
        if (!s.add(cabs1(zc{x.r - y.r, x.i + y.i}))) break;
      }
  s.finish(cell);
}

S_EXPORT void zisuds_(f_int *m_, f_int *n_, zc *a, double *cell) {
  const f_int m = *m_, k = *m_ < *n_ ? *m_ : *n_;
  Scan s(*cell);
  for (f_int i = 0; i < k; ++i) {
    const zc d = a[i + i * m];
    if (!s.add(cabs1(zc{d.r - 1.0, d.i}))) break;
  }
  s.finish(cell);
}

S_EXPORT void zislts_(f_int *m_, f_int *n_, zc *a, double *cell) {
  const f_int m = *m_, n = *n_;
  Scan s(*cell);
  if (m > 0)
    for (f_int j = 2; j <= n; ++j) {
      f_int cnt = j - 1 < m ? j - 1 : m;
      if (!s.add(dzamax_(&cnt, a + (j - 1) * m, const_cast<f_int *>(&kOne)))) break;
    }
  s.finish(cell);
}

S_EXPORT void zisuts_(f_int *m_, f_int *n_, zc *a, double *cell) {
  const f_int m = *m_, n = *n_;
  Scan s(*cell);
  const f_int last = m - 1 < n ? m - 1 : n;
  for (f_int j = 1; j <= last; ++j) {
    f_int cnt = m - j;
    if (!s.add(dzamax_(&cnt, a + j + (j - 1) * m, const_cast<f_int *>(&kOne)))) break;
  }
  s.finish(cell);
}

S_EXPORT void zisors_(f_int *m_, f_int *n_, zc *a, double *cell) {
  f_int m = *m_, n = *n_;
  if (m == 1 || n < m) return cannot_apply(cell);
  Scan s(*cell);
  for (f_int i = 0; i + 1 < m && !s.failed; ++i)
    for (f_int k = i + 1; k < m; ++k)
      if (!s.add(cabs1(zdotc_(&n, a + i, &m, a + k, &m)))) break;
  s.finish(cell);
}

S_EXPORT void zisocs_(f_int *m_, f_int *n_, zc *a, double *cell) {
  f_int m = *m_, n = *n_;
  if (n == 1 || m < n) return cannot_apply(cell);
  Scan s(*cell);
  for (f_int j = 0; j + 1 < n && !s.failed; ++j)
    for (f_int l = j + 1; l < n; ++l)
      if (!s.add(cabs1(zdotc_(&m, a + j * m, &kOne, a + l * m, &kOne)))) break;
  s.finish(cell);
}

S_EXPORT void zisnrs_(f_int *m_, f_int *n_, zc *a, double *cell) {
  f_int m = *m_, n = *n_;
  Scan s(*cell);
  for (f_int i = 0; i < m; ++i) {
    const zc d = zdotc_(&n, a + i, &m, a + i, &m);
    if (!s.add(cabs1(zc{1.0 - d.r, -d.i}))) break;
  }
  s.finish(cell);
}

S_EXPORT void zisncs_(f_int *m_, f_int *n_, zc *a, double *cell) {
  f_int m = *m_, n = *n_;
  Scan s(*cell);
  for (f_int j = 0; j < n; ++j) {
    const zc d = zdotc_(&m, a + j * m, &kOne, a + j * m, &kOne);
    if (!s.add(cabs1(zc{1.0 - d.r, -d.i}))) break;
  }
  s.finish(cell);
}

// ---- drivers ------------------------------------------------------------------

// The arguments of dlachk_ and zlachk_: a as its dimensions say, one
// tolerance, the eight result cells.
static void lachk_check_args(const char *who, f_int *dims, const void *a, const void *tol, const void *res) {
  const s_arg_check check(who);
  check(dims, 2, "dims");
  const double m = check.size(&dims[0], "dims"), n = check.size(&dims[1], "dims");
  check(a, m * n, "a");
  check(tol, 1, "tol");
  check(res, 8, "res");
}

S_EXPORT void dlachk_(f_int *dims, double *a, double *tol, double *res) {
  lachk_check_args("dlachk", dims, a, tol, res);
  static void (*const prop[8])(f_int *, f_int *, double *, double *) = {
      dissys_, disuds_, dislts_, disuts_, disors_, disocs_, disnrs_, disncs_};
  f_int m = dims[0], n = dims[1];
  for (int k = 0; k < 8; ++k) {
    if (res[k] == 0) continue;
    if (res[k] > 0) res[k] = *tol;
    prop[k](&m, &n, a, &res[k]);
  }
}

S_EXPORT void zlachk_(f_int *dims, zc *a, double *tol, double *res) {
  lachk_check_args("zlachk", dims, a, tol, res);
  static void (*const prop[8])(f_int *, f_int *, zc *, double *) = {
      zishes_, zisuds_, zislts_, zisuts_, zisors_, zisocs_, zisnrs_, zisncs_};
  f_int m = dims[0], n = dims[1];
  for (int k = 0; k < 8; ++k) {
    if (res[k] == 0) continue;
    if (res[k] > 0) res[k] = *tol;
    prop[k](&m, &n, a, &res[k]);
  }
}

// Shape of op(X)·op(Y) (side != 0) or op(Y)·op(X): inner dimension into side,
// product shape into trans when conformable.
S_EXPORT void S_multdim(s_int *side, s_int *xdim, s_int *ydim, s_int *trans) {
  const bool tx = trans[0] != 0, ty = trans[1] != 0;
  const s_int x1 = xdim[0], x2 = xdim[1], y1 = ydim[0], y2 = ydim[1];
  // Rows and columns of op(X) and op(Y).
  const s_int xr = tx ? x2 : x1, xc = tx ? x1 : x2;
  const s_int yr = ty ? y2 : y1, yc = ty ? y1 : y2;
  s_int inner_l, inner_r, rows, cols;
  if (*side != 0) {
    inner_l = xc;
    inner_r = yr;
    rows = xr;
    cols = yc;
  } else {
    inner_l = yc;
    inner_r = xr;
    rows = yr;
    cols = xc;
  }
  *side = 0;
  if (inner_l != inner_r) return;
  *side = inner_l;
  trans[0] = rows;
  trans[1] = cols;
}
