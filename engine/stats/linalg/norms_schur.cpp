/*
 * norms_schur.cpp — thin drivers over LAPACK: matrix norms handed back
 * through an argument, reciprocal condition estimates of general matrices
 * (through QR with column pivoting) and of symmetric/Hermitian matrices
 * (through Bunch-Kaufman), Schur decompositions that order eigenvalues of
 * large modulus first, and eigenvalues of packed symmetric matrices.
 *
 * Design: the Schur drivers publish their threshold in the process-wide
 * doubles dschur_ and zschur_, which the selection functions ladsel_ and
 * lazsel_ read while LAPACK runs; nothing else keeps state.  In the
 * condition drivers an error code and an estimate share one double:
 * estimates are never negative and LAPACK's argument errors always are.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "stats/linalg/matlib.h"

// dgeesx_ hands its selection function nothing but an eigenvalue, so the threshold has to reach
// ladsel_ through this variable. It must be set before dgeesx_ is called and stay unchanged until
// that call returns. The complex twin below serves lazsel_ in the same way.
double dschur_ = 0.0;
double zschur_ = 0.0;

namespace {
// LAPACK and BLAS take their arguments by address, so even a stride of one needs an object to
// point to.
const f_int kOne = 1;
// Written as a comparison so that a NaN in rcond skips the factorisation. Such a NaN later fails
// the "<= 1" tests as well and goes back to the caller unchanged.
inline bool nonneg(double x) { return x >= 0; }  // NaN counts as negative
}  // namespace

namespace {

// The arguments of a norm of an m by n matrix a with lda (at least m) rows:
// work holds a value per row for the infinity norm (per column of a
// symmetric matrix for its one and infinity norms: sym).
void norm_check_args(const char *who, const char *norm, f_int *m_, f_int *n_, const void *a, f_int *lda,
                     const void *work, const void *value, bool sym) {
  const s_arg_check check(who);
  check(norm, 1, "norm");
  // A symmetric matrix is square, so m_ alone is read and an error names it "n", the name its
  // callers use.
  const long m = check.size(m_, sym ? "n" : "m"), n = sym ? m : check.size(n_, "n");
  // The product is formed in double so that a large lda times n cannot overflow an integer. The
  // lower limit of 1 for lda holds even when m is 0, as LAPACK demands.
  check(a, double(check.size(lda, m > 1 ? m : 1, "lda")) * n, "a");
  const char c = *norm;
  // The symmetric routines build column sums from one stored triangle and need work for that. With
  // 'O' and n = 4, dnrmsy_ therefore has 4 entries of work checked, while dnrmge_ has none checked
  // for the same norm.
  const bool rows = c == 'I' || c == 'i' || (sym && (c == 'O' || c == 'o' || c == '1'));
  if (rows && n > 0) check(work, m, "work");
  check(value, 1, "value");
}

}  // namespace

// The unnamed trailing f_charlen takes the string length a Fortran caller passes out of sight. The
// LAPACK call gets an explicit 1 instead, since one character decides the norm.
S_EXPORT void dnrmge_(char *norm, f_int *m, f_int *n, double *a, f_int *lda, double *work,
                      double *value, f_charlen) {
  norm_check_args("dnrmge", norm, m, n, a, lda, work, value, false);
  *value = dlange_(norm, m, n, a, lda, work, 1);
}
// n stands for both dimensions in the check. Just the triangle named by uplo is read, so the other
// one may hold anything.
S_EXPORT void dnrmsy_(char *norm, char *uplo, f_int *n, double *a, f_int *lda, double *work,
                      double *value, f_charlen, f_charlen) {
  norm_check_args("dnrmsy", norm, n, n, a, lda, work, value, true);
  *value = dlansy_(norm, uplo, n, a, lda, work, 1, 1);
}
// The matrix may be trapezoidal, hence separate m and n. With diag 'U' the diagonal counts as ones
// and its stored values are ignored.
S_EXPORT void dnrmtr_(char *norm, char *uplo, char *diag, f_int *m, f_int *n, double *a,
                      f_int *lda, double *work, double *value, f_charlen, f_charlen, f_charlen) {
  norm_check_args("dnrmtr", norm, m, n, a, lda, work, value, false);
  *value = dlantr_(norm, uplo, diag, m, n, a, lda, work, 1, 1, 1);
}
S_EXPORT void znrmge_(char *norm, f_int *m, f_int *n, zc *a, f_int *lda, double *work,
                      double *value, f_charlen) {
  norm_check_args("znrmge", norm, m, n, a, lda, work, value, false);
  *value = zlange_(norm, m, n, a, lda, work, 1);
}
S_EXPORT void znrmhe_(char *norm, char *uplo, f_int *n, zc *a, f_int *lda, double *work,
                      double *value, f_charlen, f_charlen) {
  norm_check_args("znrmhe", norm, n, n, a, lda, work, value, true);
  *value = zlanhe_(norm, uplo, n, a, lda, work, 1, 1);
}
S_EXPORT void znrmtr_(char *norm, char *uplo, char *diag, f_int *m, f_int *n, zc *a, f_int *lda,
                      double *work, double *value, f_charlen, f_charlen, f_charlen) {
  norm_check_args("znrmtr", norm, m, n, a, lda, work, value, false);
  *value = zlantr_(norm, uplo, diag, m, n, a, lda, work, 1, 1, 1);
}

// Condition estimates of a general matrix from its pivoted QR factorisation.
S_EXPORT void dconqr_(f_int *m, f_int *n, double *a, f_int *lda, f_int *jpvt, double *work,
                      double *rcond) {
  {
    const s_arg_check check("dconqr");
    const long mm = check.size(m, "m"), nn = check.size(n, "n");
    check(a, double(check.size(lda, mm > 1 ? mm : 1, "lda")) * nn, "a");
    check(jpvt, nn, "jpvt");
    // The first 3n entries are scratch and the last min(m, n) hold the scalars of the QR
    // reflectors. For m = 5 and n = 3 that makes 9 + 3 = 12.
    check(work, 3.0 * nn + (mm < nn ? mm : nn), "work");
    check(rcond, 2, "rcond");
  }
  f_int info = 0;
  // The signs of rcond on entry say how far a is already reduced. Both non-negative: factor from
  // scratch. Only rcond[1] negative: the QR is already in a, and just the reduction for m < n
  // remains. rcond[0] negative: a already holds the final triangle.
  if (nonneg(rcond[0])) {
    if (nonneg(rcond[1])) {
      dgeqpf_(m, n, a, lda, jpvt, work + 3 * *n, work, &info);
      if (info != 0) {
        rcond[0] = static_cast<double>(info);
        return;
      }
    }
    // With fewer rows than columns, R is an m by n trapezoid. dtrcon_ needs a square triangle, so
    // the extra columns are first folded into the leading m by m block.
    if (*m < *n) {
      dtzrqf_(m, n, a, lda, work, &info);
      if (info != 0) {
        rcond[1] = static_cast<double>(info);
        return;
      }
    }
  }
  f_int k = *m < *n ? *m : *n;
  // The signs have done their work, and the magnitudes now choose the estimates: above 1 means
  // "leave this one out". Entry values of -1 and 2 thus reuse the triangle in a, estimate in the
  // one norm and hand back 2 in rcond[1].
  rcond[0] = std::fabs(rcond[0]);
  rcond[1] = std::fabs(rcond[1]);
  const char one = '1', inf = 'I', up = 'U', nonunit = 'N';
  if (rcond[0] <= 1) {
    // jpvt serves as dtrcon_'s integer workspace here, so it no longer holds the column order once
    // an estimate has run.
    dtrcon_(&one, &up, &nonunit, &k, a, lda, &rcond[0], work, jpvt, &info, 1, 1, 1);
    if (info != 0) rcond[0] = static_cast<double>(info);
  }
  if (rcond[1] <= 1) {
    dtrcon_(&inf, &up, &nonunit, &k, a, lda, &rcond[1], work, jpvt, &info, 1, 1, 1);
    if (info != 0) rcond[1] = static_cast<double>(info);
  }
}

S_EXPORT void zconqr_(f_int *m, f_int *n, zc *a, f_int *lda, f_int *jpvt, zc *work, double *rwork,
                      double *rcond) {
  {
    const s_arg_check check("zconqr");
    const long mm = check.size(m, "m"), nn = check.size(n, "n");
    check(a, double(check.size(lda, mm > 1 ? mm : 1, "lda")) * nn, "a");
    check(jpvt, nn, "jpvt");
    // n entries of scratch are followed by min(m, n) reflector scalars. ztrcon_ later uses 2k
    // entries from the start, for m = 5 and n = 3 all 6, so the scalars do not outlast the
    // estimates.
    check(work, double(nn) + (mm < nn ? mm : nn), "work");
    check(rwork, 2.0 * nn, "rwork");
    check(rcond, 2, "rcond");
  }
  f_int info = 0;
  // The signs and magnitudes of rcond steer the steps as in dconqr_.
  if (nonneg(rcond[0])) {
    if (nonneg(rcond[1])) {
      zgeqpf_(m, n, a, lda, jpvt, work + *n, work, rwork, &info);
      if (info != 0) {
        rcond[0] = static_cast<double>(info);
        return;
      }
    }
    if (*m < *n) {
      ztzrqf_(m, n, a, lda, work, &info);
      if (info != 0) {
        rcond[0] = static_cast<double>(info);
        return;
      }
    }
  }
  f_int k = *m < *n ? *m : *n;
  rcond[0] = std::fabs(rcond[0]);
  rcond[1] = std::fabs(rcond[1]);
  const char one = '1', inf = 'I', up = 'U', nonunit = 'N';
  if (rcond[0] <= 1) {
    ztrcon_(&one, &up, &nonunit, &k, a, lda, &rcond[0], work, rwork, &info, 1, 1, 1);
    if (info != 0) rcond[0] = static_cast<double>(info);
  }
  if (rcond[1] <= 1) {
    ztrcon_(&inf, &up, &nonunit, &k, a, lda, &rcond[1], work, rwork, &info, 1, 1, 1);
    if (info != 0) rcond[1] = static_cast<double>(info);
  }
}

// Condition estimate of a symmetric matrix through its Bunch-Kaufman factorisation.
S_EXPORT void dconsy_(char *uplo, double *anorm, f_int *n, double *a, f_int *lda, f_int *ipiv,
                      double *work, f_int *lwork, f_int *iwork, double *rcond, f_charlen) {
  {
    const s_arg_check check("dconsy");
    const long nn = check.size(n, "n"), lw = check.size(lwork, "lwork");
    check(uplo, 1, "uplo");
    check(anorm, 1, "anorm");
    check(a, double(check.size(lda, nn > 1 ? nn : 1, "lda")) * nn, "a");
    check(ipiv, nn, "ipiv");
    check(work, lw > nn ? lw : nn, "work");
    check(iwork, nn, "iwork");
    check(rcond, 1, "rcond");
  }
  f_int info = 0;
  // A zero in rcond on entry means that a and ipiv already hold the factorisation. anorm must then
  // be the norm of the matrix before it was factored, as it can no longer be computed from a.
  if (*rcond != 0) {
    const char inf = 'I';
    // This has to come before dsytrf_, which overwrites a with its factors. The infinity norm
    // equals the one norm that dsycon_ expects, because the matrix is symmetric.
    if (*anorm <= 0) *anorm = dlansy_(&inf, uplo, n, a, lda, work, 1, 1);
    dsytrf_(uplo, n, a, lda, ipiv, work, lwork, &info, 1);
    *lwork = static_cast<f_int>(work[0]);
    if (info < 0) {
      *rcond = static_cast<double>(info);
      return;
    }
    // A positive info reports an exactly zero block in D. The matrix is singular and dsycon_ has
    // nothing to invert, so the answer is 0.
    if (info > 0) {
      *rcond = 0;
      return;
    }
  }
  dsycon_(uplo, n, a, lda, ipiv, anorm, rcond, work, iwork, &info, 1);
  // An argument error replaces the estimate: a negative anorm on the reuse path, being the sixth
  // argument, gives -6.
  if (info != 0) *rcond = static_cast<double>(info);
}

S_EXPORT void zconhe_(char *uplo, double *anorm, f_int *n, zc *a, f_int *lda, f_int *ipiv,
                      zc *work, f_int *lwork, double *rcond, f_charlen) {
  {
    const s_arg_check check("zconhe");
    const long nn = check.size(n, "n"), lw = check.size(lwork, "lwork");
    check(uplo, 1, "uplo");
    check(anorm, 1, "anorm");
    check(a, double(check.size(lda, nn > 1 ? nn : 1, "lda")) * nn, "a");
    check(ipiv, nn, "ipiv");
    check(work, lw > nn ? lw : nn, "work");
    check(rcond, 1, "rcond");
  }
  f_int info = 0;
  // Zero on entry skips the factorisation, under the same condition on anorm as in dconsy_.
  if (*rcond != 0) {
    const char inf = 'I';
    // The norm needs n doubles of scratch, and the n complex entries of work provide more than
    // that. zhetrf_ may then overwrite them, as the norm is already stored.
    if (*anorm <= 0) *anorm = zlanhe_(&inf, uplo, n, a, lda, reinterpret_cast<double *>(work), 1, 1);
    zhetrf_(uplo, n, a, lda, ipiv, work, lwork, &info, 1);
    *lwork = static_cast<f_int>(work[0].r);
    if (info < 0) {
      *rcond = static_cast<double>(info);
      return;
    }
    if (info > 0) {
      *rcond = 0;
      return;
    }
  }
  zhecon_(uplo, n, a, lda, ipiv, anorm, rcond, work, &info, 1);
  if (info != 0) *rcond = static_cast<double>(info);
}

// Selection functions: modulus at least the threshold (NaN is not selected).
S_EXPORT f_int ladsel_(const double *wr, const double *wi) {
  // dnrm2_ scales as it sums, so wr² + wi² cannot overflow or underflow on the way. Both members
  // of a conjugate pair get the same answer: 3 ± 4i has modulus 5 and is selected at a threshold
  // of 5.
  const double pair[2] = {*wr, *wi};
  const f_int two = 2;
  return dnrm2_(&two, pair, &kOne) >= dschur_ ? 1 : 0;
}

S_EXPORT f_int lazsel_(const zc *w) { return dznrm2_(&kOne, w, &kOne) >= zschur_ ? 1 : 0; }

S_EXPORT void dgeesd_(char *jobvs, double *thresh, char *sense, f_int *n, double *a, f_int *lda,
                      f_int *sdim, double *wr, double *wi, double *vs, f_int *ldvs,
                      double *rconde, double *rcondv, double *work, f_int *lwork, f_int *iwork,
                      f_int *liwork, f_int *bwork, f_int *info, f_charlen, f_charlen) {
  {
    const s_arg_check check("dgeesd");
    const long nn = check.size(n, "n"), big = nn > 1 ? nn : 1;
    check(jobvs, 1, "jobvs");
    check(thresh, 1, "thresh");
    check(sense, 1, "sense");
    check(a, double(check.size(lda, big, "lda")) * nn, "a");
    check(sdim, 1, "sdim");
    check(wr, nn, "wr");
    check(wi, nn, "wi");
    // vs is not referenced unless Schur vectors are wanted, so callers without them may pass a
    // dummy.
    if (*jobvs == 'V') check(vs, double(check.size(ldvs, big, "ldvs")) * nn, "vs");
    check(rconde, 1, "rconde");
    check(rcondv, 1, "rcondv");
    check(work, check.size(lwork, "lwork"), "work");
    check(iwork, check.size(liwork, "liwork"), "iwork");
    check(bwork, nn, "bwork");
    check(info, 1, "info");
  }
  char sort = 'N';
  // A zero threshold would select every eigenvalue that is not NaN, so sorting is skipped. A sense
  // other than 'N' forces it, because dgeesx_ rejects condition estimates without sorting. With
  // threshold 1 and eigenvalues 0.5 and 3, the 3 moves to the front and sdim becomes 1.
  if (*thresh != 0 || std::isnan(*thresh) || *sense != 'N') {
    sort = 'S';
    dschur_ = *thresh;
  }
  dgeesx_(jobvs, &sort, ladsel_, sense, n, a, lda, sdim, wr, wi, vs, ldvs, rconde, rcondv, work,
          lwork, iwork, liwork, bwork, info, 1, 1, 1);
}

S_EXPORT void zgeesd_(char *jobvs, double *thresh, char *sense, f_int *n, zc *a, f_int *lda,
                      f_int *sdim, zc *w, zc *vs, f_int *ldvs, double *rconde, double *rcondv,
                      zc *work, f_int *lwork, double *rwork, f_int *bwork, f_int *info, f_charlen,
                      f_charlen) {
  {
    const s_arg_check check("zgeesd");
    const long nn = check.size(n, "n"), big = nn > 1 ? nn : 1;
    check(jobvs, 1, "jobvs");
    check(thresh, 1, "thresh");
    check(sense, 1, "sense");
    check(a, double(check.size(lda, big, "lda")) * nn, "a");
    check(sdim, 1, "sdim");
    check(w, nn, "w");
    if (*jobvs == 'V') check(vs, double(check.size(ldvs, big, "ldvs")) * nn, "vs");
    check(rconde, 1, "rconde");
    check(rcondv, 1, "rcondv");
    check(work, check.size(lwork, "lwork"), "work");
    check(rwork, nn, "rwork");
    check(bwork, nn, "bwork");
    check(info, 1, "info");
  }
  char sort = 'N';
  // A negative threshold needs no sorting, since no modulus lies below it. NaN fails the "> 0"
  // test and has its own check; it then sorts with nothing selected, leaving sdim at 0.
  if (*thresh > 0 || std::isnan(*thresh) || *sense != 'N') {
    sort = 'S';
    zschur_ = *thresh;
  }
  zgeesx_(jobvs, &sort, lazsel_, sense, n, a, lda, sdim, w, vs, ldvs, rconde, rcondv, work, lwork,
          rwork, bwork, info, 1, 1, 1);
}

// All eigenvalues and vectors of a packed symmetric matrix (lower triangle).
S_EXPORT void eigvva_(f_int *n, double *ap, double *vl, double *vu, f_int *il, f_int *iu,
                      double *abstol, f_int *m, double *w, double *z, f_int *ldz, double *work,
                      f_int *iwork, f_int *ifail, f_int *info) {
  // Range 'A' makes dspevx_ ignore vl, vu, il and iu. ap is overwritten during the reduction to
  // tridiagonal form.
  const char jobz = 'V', range = 'A', uplo = 'L';
  dspevx_(&jobz, &range, &uplo, n, ap, vl, vu, il, iu, abstol, m, w, z, ldz, work, iwork, ifail,
          info, 1, 1, 1);
}

// Eigenvalues il..iu (ascending indices) of a packed symmetric matrix, no vectors.
S_EXPORT void eigvni_(f_int *n, double *ap, double *vl, double *vu, f_int *il, f_int *iu,
                      double *abstol, f_int *m, double *w, double *z, f_int *ldz, double *work,
                      f_int *iwork, f_int *ifail, f_int *info) {
  // vl, vu and z are not referenced, yet ldz must still be at least 1 or info comes back as -14.
  // With il = 1 and iu = 2 the two smallest eigenvalues land in w and m is 2.
  const char jobz = 'N', range = 'I', uplo = 'L';
  dspevx_(&jobz, &range, &uplo, n, ap, vl, vu, il, iu, abstol, m, w, z, ldz, work, iwork, ifail,
          info, 1, 1, 1);
}
