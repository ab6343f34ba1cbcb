/*
 * aml_lapack.h — the BLAS and LAPACK routines of the matrix library and of
 * the model library, declared once.
 *
 * Debian's 64-bit-index builds (the same ones the engine links): every
 * INTEGER argument is a 64-bit word (f_int) and character arguments carry
 * their hidden length as a trailing f_charlen.
 */
#ifndef VOREL_AML_LAPACK_H
#define VOREL_AML_LAPACK_H

#include "core/s_types.h"

extern "C" {
/* The increments are strides in elements: 1 walks down a column of a column-major matrix, and the
   leading dimension walks along a row. */
void daxpy_(const f_int *n, const double *alpha, const double *x, const f_int *incx, double *y,
            const f_int *incy);
void dswap_(const f_int *n, double *x, const f_int *incx, double *y, const f_int *incy);
/* Overwrites its inputs: a = 3, b = 4 gives c = 0.6, s = 0.8 and leaves 5 in a. drot_ then applies
   c and s to the rest of the two rows. */
void drotg_(double *a, double *b, double *c, double *s);
void drot_(const f_int *n, double *x, const f_int *incx, double *y, const f_int *incy,
           const double *c, const double *s);
void dgemm_(const char *transa, const char *transb, const f_int *m, const f_int *n,
            const f_int *k, const double *alpha, const double *a, const f_int *lda,
            const double *b, const f_int *ldb, const double *beta, double *c, const f_int *ldc,
            f_charlen la, f_charlen lb);
/* Writes only the triangle named by uplo; a caller that needs the full symmetric matrix must
   mirror it. */
void dsyrk_(const char *uplo, const char *trans, const f_int *n, const f_int *k,
            const double *alpha, const double *a, const f_int *lda, const double *beta,
            double *c, const f_int *ldc, f_charlen lu, f_charlen lt);
/* The solution replaces b, so the right-hand side must be copied first if it is still needed. */
void dtrsm_(const char *side, const char *uplo, const char *transa, const char *diag,
            const f_int *m, const f_int *n, const double *alpha, const double *a,
            const f_int *lda, double *b, const f_int *ldb, f_charlen ls, f_charlen lu,
            f_charlen lt, f_charlen ld);
/* jpvt is read as well as written: a nonzero entry pins its column to the front, zero lets it
   move. On return it holds 1-based input columns. */
void dgeqp3_(const f_int *m, const f_int *n, double *a, const f_int *lda, f_int *jpvt,
             double *tau, double *work, const f_int *lwork, f_int *info);
void dgeqrf_(const f_int *m, const f_int *n, double *a, const f_int *lda, double *tau,
             double *work, const f_int *lwork, f_int *info);
/* Needs a and tau just as the factorization left them. */
void dormqr_(const char *side, const char *trans, const f_int *m, const f_int *n, const f_int *k,
             const double *a, const f_int *lda, const double *tau, double *c, const f_int *ldc,
             double *work, const f_int *lwork, f_int *info, f_charlen ls, f_charlen lt);
/* Overwrites the factor with Q, so R must be taken out first. */
void dorgqr_(const f_int *m, const f_int *n, const f_int *k, double *a, const f_int *lda,
             const double *tau, double *work, const f_int *lwork, f_int *info);
/* A positive info means the matrix is not positive definite. */
void dpotrf_(const char *uplo, const f_int *n, double *a, const f_int *lda, f_int *info,
             f_charlen lu);
void dtrtri_(const char *uplo, const char *diag, const f_int *n, double *a, const f_int *lda,
             f_int *info, f_charlen lu, f_charlen ld);
void dtrcon_(const char *norm, const char *uplo, const char *diag, const f_int *n,
             const double *a, const f_int *lda, double *rcond, double *work, f_int *iwork,
             f_int *info, f_charlen ln, f_charlen lu, f_charlen ld);
/* Destroys a, which receives the eigenvectors when jobz asks for them. */
void dsyev_(const char *jobz, const char *uplo, const f_int *n, double *a, const f_int *lda,
            double *w, double *work, const f_int *lwork, f_int *info, f_charlen lj,
            f_charlen lu);
}

#endif
