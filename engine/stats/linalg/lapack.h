/*
 * lapack.h — the BLAS and LAPACK routines the engine calls, declared once.
 *
 * The engine links Debian's 64-bit-index builds (liblapack64, libblas64):
 * the routine names are the usual ones, every INTEGER argument is a 64-bit
 * word (f_int), and character arguments carry their hidden length as a
 * trailing f_charlen.  Never link the 32-bit LAPACK into the same process.
 */
#ifndef VOREL_STATS_LINALG_LAPACK_H
#define VOREL_STATS_LINALG_LAPACK_H

#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- BLAS ------------------------------------------------------------- */

/* A double-complex element as Fortran stores it: real part, then imaginary.
 * Complex arrays are passed as pointers to these; a COMPLEX*16 function
 * value comes back in registers exactly like this two-double structure. */
#ifndef VOREL_F_DCOMPLEX_DEFINED
#define VOREL_F_DCOMPLEX_DEFINED
typedef struct f_dcomplex { double r, i; } f_dcomplex;
#endif

/* Level 1, double precision. */
double ddot_(const f_int *n, const double *x, const f_int *incx, const double *y, const f_int *incy);
void daxpy_(const f_int *n, const double *alpha, const double *x, const f_int *incx, double *y,
            const f_int *incy);
double dnrm2_(const f_int *n, const double *x, const f_int *incx);
double dasum_(const f_int *n, const double *x, const f_int *incx);
void dscal_(const f_int *n, const double *alpha, double *x, const f_int *incx);
void dswap_(const f_int *n, double *x, const f_int *incx, double *y, const f_int *incy);
void dcopy_(const f_int *n, const double *x, const f_int *incx, double *y, const f_int *incy);
f_int idamax_(const f_int *n, const double *x, const f_int *incx);
void drotg_(double *a, double *b, double *c, double *s);
void drot_(const f_int *n, double *x, const f_int *incx, double *y, const f_int *incy,
           const double *c, const double *s);

/* Level 1, single precision. */
float sdot_(const f_int *n, const float *x, const f_int *incx, const float *y, const f_int *incy);
void saxpy_(const f_int *n, const float *alpha, const float *x, const f_int *incx, float *y,
            const f_int *incy);
float snrm2_(const f_int *n, const float *x, const f_int *incx);
void sscal_(const f_int *n, const float *alpha, float *x, const f_int *incx);
void sswap_(const f_int *n, float *x, const f_int *incx, float *y, const f_int *incy);
void srotg_(float *a, float *b, float *c, float *s);
void srot_(const f_int *n, float *x, const f_int *incx, float *y, const f_int *incy,
           const float *c, const float *s);

/* Level 1, double complex. */
f_dcomplex zdotc_(const f_int *n, const f_dcomplex *x, const f_int *incx, const f_dcomplex *y,
                  const f_int *incy);
f_dcomplex zdotu_(const f_int *n, const f_dcomplex *x, const f_int *incx, const f_dcomplex *y,
                  const f_int *incy);
void zaxpy_(const f_int *n, const f_dcomplex *alpha, const f_dcomplex *x, const f_int *incx,
            f_dcomplex *y, const f_int *incy);
void zcopy_(const f_int *n, const f_dcomplex *x, const f_int *incx, f_dcomplex *y,
            const f_int *incy);
void zscal_(const f_int *n, const f_dcomplex *alpha, f_dcomplex *x, const f_int *incx);
void zswap_(const f_int *n, f_dcomplex *x, const f_int *incx, f_dcomplex *y, const f_int *incy);
double dznrm2_(const f_int *n, const f_dcomplex *x, const f_int *incx);
void zdrot_(const f_int *n, f_dcomplex *x, const f_int *incx, f_dcomplex *y, const f_int *incy,
            const double *c, const double *s);

/* Level 3. */
void dgemm_(const char *transa, const char *transb, const f_int *m, const f_int *n,
            const f_int *k, const double *alpha, const double *a, const f_int *lda,
            const double *b, const f_int *ldb, const double *beta, double *c, const f_int *ldc,
            f_charlen transa_len, f_charlen transb_len);
void dsyrk_(const char *uplo, const char *trans, const f_int *n, const f_int *k,
            const double *alpha, const double *a, const f_int *lda, const double *beta, double *c,
            const f_int *ldc, f_charlen uplo_len, f_charlen trans_len);
void zgemm_(const char *transa, const char *transb, const f_int *m, const f_int *n,
            const f_int *k, const f_dcomplex *alpha, const f_dcomplex *a, const f_int *lda,
            const f_dcomplex *b, const f_int *ldb, const f_dcomplex *beta, f_dcomplex *c,
            const f_int *ldc, f_charlen transa_len, f_charlen transb_len);
void zsyrk_(const char *uplo, const char *trans, const f_int *n, const f_int *k,
            const f_dcomplex *alpha, const f_dcomplex *a, const f_int *lda,
            const f_dcomplex *beta, f_dcomplex *c, const f_int *ldc, f_charlen uplo_len,
            f_charlen trans_len);

/* ---- LAPACK ----------------------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif
