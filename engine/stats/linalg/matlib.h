/*
 * matlib.h — the matrix library over LAPACK: property tests and product
 * shapes, factor pieces, pivot permutations and determinants, norms,
 * condition estimates, Schur forms, packed symmetric eigenvalues, solvers
 * and inverses.  Fortran convention throughout (f_int integers, hidden
 * character lengths as trailing f_charlen); complex values are f_dcomplex.
 */
#ifndef VOREL_STATS_LINALG_MATLIB_H
#define VOREL_STATS_LINALG_MATLIB_H

#include "core/s_types.h"
#include "stats/linalg/lapack.h"

/* Prototypes for a Fortran-style matrix library: scalars arrive by pointer, and nearly every
   result goes back through storage the caller owns. A property test uses one cell for both the
   request and the answer, and dlachk_ and zlachk_ run eight such tests over an array of cells.
   These tests take no leading dimension, so a must be stored column-major with exactly m rows per
   column. The name zc is global here, while linpack_util.h has its own linpack::zc for
   std::complex<double>; a source that sees both under a using-directive finds zc ambiguous. */
typedef f_dcomplex zc;

/* Property tests: (m, n, a, cell); cell >= 0 tests within that tolerance, a
 * negative or NaN cell asks for the measure. */
#define VOREL_PROP(name, T) S_EXPORT void name(f_int *m, f_int *n, T *a, double *cell);
/* The answer overwrites the request in cell, so the caller must set it again before each call. In
   test mode 1 means passed and 0 failed, and a deviation equal to the tolerance still passes. For
   the 2 by 2 matrix stored as 1, 2, 2.5, 1 the deviation is 0.5: cell 0.1 becomes 0 and cell -1
   becomes 0.5. Where the property cannot apply, as symmetry for m != n, a test gives 0 and a
   measure DBL_MAX. */
VOREL_PROP(dissys_, double)
VOREL_PROP(disuds_, double)
VOREL_PROP(dislts_, double)
VOREL_PROP(disuts_, double)
VOREL_PROP(disors_, double)
VOREL_PROP(disocs_, double)
VOREL_PROP(disnrs_, double)
VOREL_PROP(disncs_, double)
VOREL_PROP(zishes_, zc)
VOREL_PROP(zisuds_, zc)
VOREL_PROP(zislts_, zc)
VOREL_PROP(zisuts_, zc)
VOREL_PROP(zisors_, zc)
VOREL_PROP(zisocs_, zc)
VOREL_PROP(zisnrs_, zc)
VOREL_PROP(zisncs_, zc)
#undef VOREL_PROP
S_EXPORT void dlachk_(f_int *dims, double *a, double *tol, double *res);
/* The eight cells of res follow the order of the declarations above, from Hermitian to normalised
   columns. A zero cell skips its property, a positive one is replaced by *tol before the test, and
   a negative one asks for the measure. A failed test leaves 0, so passing the same res again would
   skip that property. */
S_EXPORT void zlachk_(f_int *dims, zc *a, double *tol, double *res);
/* Returns the largest absolute value, or -DBL_MAX when n < 1, which lies below every real
   deviation. A negative incx starts at the far end: n = 3, incx = -2 visits offsets 4, 2, 0. A NaN
   replaces the running maximum and is itself replaced by the next element. */
S_EXPORT double ddamax_(f_int *n, double *x, f_int *incx);
/* Size here is |re| + |im|, so 3-4i counts as 7 and not as its modulus 5. Empty input, negative
   steps and NaN are treated as in ddamax_. */
S_EXPORT double dzamax_(f_int *n, zc *zx, f_int *incx);
/* Both side and trans are overwritten. With side = 1, X 2 by 3, Y 4 by 3 and trans = (0, 1), side
   becomes the inner dimension 3 and trans the shape (2, 4). On a mismatch side is 0 and trans
   keeps its flags; a matching inner dimension of 0 also gives side 0, but trans then holds the
   shape. */
S_EXPORT void S_multdim(s_int *side, s_int *xdim, s_int *ydim, s_int *trans);

/* Factor pieces, permutations and determinants. */
S_EXPORT void lupgen_(f_int *npiv, f_int *ipiv, f_int *n, f_int *perm);
S_EXPORT void lupsym_(char *uplo, f_int *n, f_int *ipiv, f_int *perm, f_charlen uplo_len);
/* Takes s_int where lupgen_ and lupsym_ take f_int, so a permutation array passes between them
   without a cast only if both names stand for the same type. */
S_EXPORT void S_detperm(s_int *n, s_int *perm);
S_EXPORT void dlubsy_(char *uplo, f_int *n, f_int *ipiv, double *a, f_charlen uplo_len);
S_EXPORT void zlubhe_(char *uplo, f_int *n, f_int *ipiv, zc *a, f_charlen uplo_len);
S_EXPORT void dlutsy_(char *uplo, f_int *n, f_int *ipiv, double *a, f_charlen uplo_len);
S_EXPORT void zluthe_(char *uplo, f_int *n, f_int *ipiv, zc *a, f_charlen uplo_len);
S_EXPORT void dlubsm_(char *side, char *uplo, f_int *n, f_int *ipiv, double *a, double *work,
                      f_int *m, f_int *k, double *b, f_charlen side_len, f_charlen uplo_len);
S_EXPORT void zlubhm_(char *side, char *uplo, f_int *n, f_int *ipiv, zc *a, zc *work, f_int *m,
                      f_int *k, zc *b, f_charlen side_len, f_charlen uplo_len);
/* The hidden lengths come last, in the order of their character arguments: side, uplo, transa. */
S_EXPORT void dlutsm_(char *side, char *uplo, char *transa, f_int *n, f_int *ipiv, double *a,
                      f_int *m, f_int *k, double *b, f_charlen side_len, f_charlen uplo_len,
                      f_charlen transa_len);
S_EXPORT void zluthm_(char *side, char *uplo, char *transa, f_int *n, f_int *ipiv, zc *a, f_int *m,
                      f_int *k, zc *b, f_charlen side_len, f_charlen uplo_len,
                      f_charlen transa_len);
S_EXPORT void ddetsy_(char *uplo, f_int *n, double *a, f_int *lda, f_int *ipiv, double *work,
                      f_int *lwork, double *det, double *sign, f_int *info, f_charlen uplo_len);
/* A Hermitian matrix has a real determinant, so det and sign stay double although a is complex. */
S_EXPORT void zdethe_(char *uplo, f_int *n, zc *a, f_int *lda, f_int *ipiv, zc *work, f_int *lwork,
                      double *det, double *sign, f_int *info, f_charlen uplo_len);

/* Norms. */
S_EXPORT void dnrmge_(char *norm, f_int *m, f_int *n, double *a, f_int *lda, double *work,
                      double *value, f_charlen norm_len);
S_EXPORT void dnrmsy_(char *norm, char *uplo, f_int *n, double *a, f_int *lda, double *work,
                      double *value, f_charlen norm_len, f_charlen uplo_len);
S_EXPORT void dnrmtr_(char *norm, char *uplo, char *diag, f_int *m, f_int *n, double *a,
                      f_int *lda, double *work, double *value, f_charlen norm_len,
                      f_charlen uplo_len, f_charlen diag_len);
S_EXPORT void znrmge_(char *norm, f_int *m, f_int *n, zc *a, f_int *lda, double *work,
                      double *value, f_charlen norm_len);
S_EXPORT void znrmhe_(char *norm, char *uplo, f_int *n, zc *a, f_int *lda, double *work,
                      double *value, f_charlen norm_len, f_charlen uplo_len);
/* A norm is real, so value and work are double here too; only a is complex. */
S_EXPORT void znrmtr_(char *norm, char *uplo, char *diag, f_int *m, f_int *n, zc *a, f_int *lda,
                      double *work, double *value, f_charlen norm_len, f_charlen uplo_len,
                      f_charlen diag_len);

/* Condition estimates. */
S_EXPORT void dconqr_(f_int *m, f_int *n, double *a, f_int *lda, f_int *jpvt, double *work,
                      double *rcond);
S_EXPORT void zconqr_(f_int *m, f_int *n, zc *a, f_int *lda, f_int *jpvt, zc *work, double *rwork,
                      double *rcond);
S_EXPORT void dconsy_(char *uplo, double *anorm, f_int *n, double *a, f_int *lda, f_int *ipiv,
                      double *work, f_int *lwork, f_int *iwork, double *rcond,
                      f_charlen uplo_len);
S_EXPORT void zconhe_(char *uplo, double *anorm, f_int *n, zc *a, f_int *lda, f_int *ipiv,
                      zc *work, f_int *lwork, double *rcond, f_charlen uplo_len);

/* Schur forms, their selection functions and thresholds. */
extern "C" __attribute__((visibility("default"))) double dschur_;
/* Without braces, extern "C" only declares the variable, so one source file must define it. There
   is a single copy per process, shared by all its users. */
extern "C" __attribute__((visibility("default"))) double zschur_;
/* Takes an eigenvalue as separate real and imaginary parts, the form LAPACK's real Schur drivers
   pass to a selection callback; the complex form, lazsel_, gets one pointer. */
S_EXPORT f_int ladsel_(const double *wr, const double *wi);
S_EXPORT f_int lazsel_(const zc *w);
S_EXPORT void dgeesd_(char *jobvs, double *thresh, char *sense, f_int *n, double *a, f_int *lda,
                      f_int *sdim, double *wr, double *wi, double *vs, f_int *ldvs,
                      double *rconde, double *rcondv, double *work, f_int *lwork, f_int *iwork,
                      f_int *liwork, f_int *bwork, f_int *info, f_charlen jobvs_len,
                      f_charlen sense_len);
/* Eigenvalues come back in the single complex array w instead of wr and wi, and a real rwork
   stands where dgeesd_ has iwork and liwork. */
S_EXPORT void zgeesd_(char *jobvs, double *thresh, char *sense, f_int *n, zc *a, f_int *lda,
                      f_int *sdim, zc *w, zc *vs, f_int *ldvs, double *rconde, double *rcondv,
                      zc *work, f_int *lwork, double *rwork, f_int *bwork, f_int *info,
                      f_charlen jobvs_len, f_charlen sense_len);

/* Packed symmetric eigen routines. */
#define VOREL_SPEV(name)                                                                       \
  S_EXPORT void name(f_int *n, double *ap, double *vl, double *vu, f_int *il, f_int *iu,      \
                     double *abstol, f_int *m, double *w, double *z, f_int *ldz, double *work, \
                     f_int *iwork, f_int *ifail, f_int *info);
/* The macro supplies the semicolon. Both routines share one signature, so the compiler cannot
   catch one called for the other. Packed storage holds one triangle, n(n+1)/2 elements (10 for n =
   4), hence no leading dimension for ap. */
VOREL_SPEV(eigvva_)
VOREL_SPEV(eigvni_)
#undef VOREL_SPEV

/* Solvers and inverses. */
S_EXPORT void dsolqr_(char *trans, double *rcond, f_int *m, f_int *n, f_int *k, double *a,
                      f_int *lda, f_int *nrhs, double *b, f_int *ldb, f_int *jpvt, double *tau,
                      double *work, f_int *lwork, f_int *iwork, f_int *info, f_charlen trans_len);
S_EXPORT void zsolqr_(char *trans, double *rcond, f_int *m, f_int *n, f_int *k, zc *a, f_int *lda,
                      f_int *nrhs, zc *b, f_int *ldb, f_int *jpvt, zc *tau, zc *work,
                      f_int *lwork, double *rwork, f_int *info, f_charlen trans_len);
S_EXPORT void dsollu_(char *trans, double *rcond, double *anorm, f_int *n, double *a, f_int *lda,
                      f_int *nrhs, double *b, f_int *ldb, f_int *ipiv, double *work,
                      f_int *lwork, f_int *iwork, f_int *info, f_charlen trans_len);
S_EXPORT void zsollu_(char *trans, double *rcond, double *anorm, f_int *n, zc *a, f_int *lda,
                      f_int *nrhs, zc *b, f_int *ldb, f_int *ipiv, zc *work, f_int *lwork,
                      double *rwork, f_int *info, f_charlen trans_len);
S_EXPORT void dsolsy_(char *uplo, double *rcond, double *anorm, f_int *n, double *a, f_int *lda,
                      f_int *nrhs, double *b, f_int *ldb, f_int *ipiv, double *work,
                      f_int *lwork, f_int *iwork, f_int *info, f_charlen uplo_len);
/* Unlike dsolsy_ it has no iwork, and unlike zsollu_ no rwork, so argument lists cannot be carried
   over between the solvers unchanged. */
S_EXPORT void zsolhe_(char *uplo, double *rcond, double *anorm, f_int *n, zc *a, f_int *lda,
                      f_int *nrhs, zc *b, f_int *ldb, f_int *ipiv, zc *work, f_int *lwork,
                      f_int *info, f_charlen uplo_len);
S_EXPORT void dsoltr_(char *side, char *uplo, char *transa, char *diag, double *rcond, f_int *n,
                      double *a, f_int *lda, f_int *mb, f_int *nb, double *b, f_int *ldb,
                      double *alpha, double *work, f_int *iwork, f_int *info,
                      f_charlen side_len, f_charlen uplo_len, f_charlen transa_len,
                      f_charlen diag_len);
/* alpha is complex here, so a pointer to a plain double will not do, while rcond and rwork remain
   real. */
S_EXPORT void zsoltr_(char *side, char *uplo, char *transa, char *diag, double *rcond, f_int *n,
                      zc *a, f_int *lda, f_int *mb, f_int *nb, zc *b, f_int *ldb, zc *alpha,
                      zc *work, double *rwork, f_int *info, f_charlen side_len,
                      f_charlen uplo_len, f_charlen transa_len, f_charlen diag_len);

#endif
