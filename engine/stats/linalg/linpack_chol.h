/*
 * linpack_chol.h — LINPACK routines for symmetric positive (semi)definite
 * matrices: pivoted Cholesky (dchdc_, zchdc_), plain Cholesky (dpofa_),
 * Cholesky with a condition estimate (dpoco_), determinant and inverse from
 * a triangular factor (dpodi_), and the band pair dpbfa_/dpbsl_.
 * Only the upper triangle of a is read or written.
 */
#ifndef VOREL_STATS_LINALG_LINPACK_CHOL_H
#define VOREL_STATS_LINALG_LINPACK_CHOL_H

#include "core/s_types.h"
#include "stats/linalg/lapack.h"

S_EXPORT void dchdc_(double *a, f_int *lda, f_int *p, double *work, f_int *jpvt, f_int *job,
                     f_int *info);
S_EXPORT void zchdc_(f_dcomplex *a, f_int *lda, f_int *p, f_dcomplex *work, f_int *jpvt,
                     f_int *job, f_int *info);
S_EXPORT void dpofa_(double *a, f_int *lda, f_int *n, f_int *info);
S_EXPORT void dpoco_(double *a, f_int *lda, f_int *n, double *rcond, double *z, f_int *info);
S_EXPORT void dpodi_(double *a, f_int *lda, f_int *n, double *det, f_int *job);
S_EXPORT void dpbfa_(double *abd, f_int *lda, f_int *n, f_int *m, f_int *info);
S_EXPORT void dpbsl_(double *abd, f_int *lda, f_int *n, f_int *m, double *b);

#endif
