/*
 * chol_drivers.cpp — chol_/zchol_ and dbksl_/zbksl_.
 *
 * chol_ refuses (info = −1, matrix untouched) anything that is not exactly
 * symmetric — a NaN off the diagonal counts as unequal — then factors with
 * dchdc_ and zeroes the strict lower triangle whatever dchdc_ reported.
 * dbksl_ solves R·x = b column of R by column of R, for all right-hand
 * sides at once, checking each next diagonal element before it is needed.
 */
#include "stats/linalg/chol_drivers.h"

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "stats/linalg/linpack_chol.h"
#include "stats/linalg/linpack_util.h"

using namespace linpack;

namespace {

// The arguments of chol_ and zchol_: an n by n matrix, n work values and pivots.
void chol_check_args(const char *who, const void *a, f_int *n_, const void *work, const void *pivot,
                     const void *job, const void *info) {
  const s_arg_check check(who);
  const double n = check.size(n_, "n");
  check(a, n * n, "a");
  check(work, n, "work");
  check(pivot, n, "pivot");
  check(job, 1, "job");
  check(info, 1, "info");
}

// The arguments of dbksl_ and zbksl_: r with ld rows and k columns, k no more
// than ld, b with ld rows and nb columns.
void bksl_check_args(const char *who, const void *r, f_int *ld_, f_int *k_, const void *b, f_int *nb_,
                     const void *info) {
  const s_arg_check check(who);
  const double ld = check.size(ld_, "ld"), k = check.size(k_, "k"), nb = check.size(nb_, "nb");
  check(info, 1, "info");
  if (k > ld) S_error("%s: argument k is %ld, it must not exceed ld (%ld)", who, (long)*k_, (long)*ld_);
  check(r, ld * k, "r");
  check(b, ld * nb, "b");
}

}  // namespace

/* Symmetry check, then the pivoted Cholesky factor with zeros below. */
void chol_(double *a, f_int *n_, double *work, f_int *pivot, f_int *job, f_int *info) {
  chol_check_args("chol", a, n_, work, pivot, job, info);
  const f_int n = *n_;
  for (f_int j = 2; j <= n; ++j)
    for (f_int i = 1; i < j; ++i)
      if (!(*at(a, n, j, i) == *at(a, n, i, j))) {
        *info = -1;
        return;
      }
  dchdc_(a, n_, n_, work, pivot, job, info);
  for (f_int j = 1; j <= n; ++j)
    for (f_int i = j + 1; i <= n; ++i) *at(a, n, i, j) = 0;
}

/* Hermitian check, then the pivoted complex Cholesky factor. */
void zchol_(f_dcomplex *af, f_int *n_, f_dcomplex *work, f_int *pivot, f_int *job,
            f_int *info) {
  chol_check_args("zchol", af, n_, work, pivot, job, info);
  zc *a = reinterpret_cast<zc *>(af);
  const f_int n = *n_;
  for (f_int j = 2; j <= n; ++j)
    for (f_int i = 1; i < j; ++i) {
      zc lo = *at(a, n, j, i), up = *at(a, n, i, j);
      if (!(lo.real() == up.real()) || !(-lo.imag() == up.imag())) {
        *info = -1;
        return;
      }
    }
  zchdc_(af, n_, n_, work, pivot, job, info);
  for (f_int j = 1; j <= n; ++j)
    for (f_int i = j + 1; i <= n; ++i) *at(a, n, i, j) = 0;
}

/* Back-substitution R·x = b for nb right-hand sides (rows 1..k of b). */
void dbksl_(double *r, f_int *ld_, f_int *k_, double *b, f_int *nb_, f_int *info) {
  bksl_check_args("dbksl", r, ld_, k_, b, nb_, info);
  const f_int ld = *ld_, k = *k_, nb = *nb_;
  *info = 0;
  if (k < 1) return;
  if (*at(r, ld, k, k) == 0) {
    *info = k;
    return;
  }
  for (f_int j = k; j >= 1; --j) {
    const double rjj = *at(r, ld, j, j);
    for (f_int c = 1; c <= nb; ++c) {
      double *bc = at(b, ld, 1, c);
      bc[j - 1] /= rjj;
      if (j > 1) {
        double t = -bc[j - 1];
        f_int jm1 = j - 1;
        daxpy_(&jm1, &t, at(r, ld, 1, j), &ONE, bc, &ONE);
      }
    }
    if (j > 1 && *at(r, ld, j - 1, j - 1) == 0) {
      *info = j - 1;
      return;
    }
  }
}

/* The complex twin of dbksl_. */
void zbksl_(f_dcomplex *rf, f_int *ld_, f_int *k_, f_dcomplex *bf, f_int *nb_, f_int *info) {
  bksl_check_args("zbksl", rf, ld_, k_, bf, nb_, info);
  zc *r = reinterpret_cast<zc *>(rf), *b = reinterpret_cast<zc *>(bf);
  const f_int ld = *ld_, k = *k_, nb = *nb_;
  auto is_zero = [](zc z) { return z.real() == 0 && z.imag() == 0; };
  *info = 0;
  if (k < 1) return;
  if (is_zero(*at(r, ld, k, k))) {
    *info = k;
    return;
  }
  for (f_int j = k; j >= 1; --j) {
    const zc rjj = *at(r, ld, j, j);
    for (f_int c = 1; c <= nb; ++c) {
      zc *bc = at(b, ld, 1, c);
      bc[j - 1] = cdiv(bc[j - 1], rjj);
      if (j > 1) {
        zc t = -bc[j - 1];
        f_int jm1 = j - 1;
        zaxpy_(&jm1, fz(&t), fz(at(r, ld, 1, j)), &ONE, fz(bc), &ONE);
      }
    }
    if (j > 1 && is_zero(*at(r, ld, j - 1, j - 1))) {
      *info = j - 1;
      return;
    }
  }
}
