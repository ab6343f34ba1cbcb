/*
 * linpack_qr.h — the LINPACK QR and triangular routines.
 *
 * dqrdc_ factors X = Q·R by Householder transformations (optional column
 * pivoting); dqrsl_/zqrsl_ apply such a factor to one vector (Q·y, Qᵀ·y,
 * coefficients, residuals, fitted values); dtrsl_ solves a triangular
 * system; dtrco_ estimates the reciprocal condition of a triangular matrix.
 * Fortran convention: every argument by pointer, 64-bit INTEGERs.
 */
#ifndef VOREL_STATS_LINALG_LINPACK_QR_H
#define VOREL_STATS_LINALG_LINPACK_QR_H

#include "core/s_types.h"
#include "stats/linalg/lapack.h"

S_EXPORT void dqrdc_(double *x, f_int *ldx, f_int *n, f_int *p, double *qraux, f_int *jpvt,
                     double *work, f_int *job);
S_EXPORT void dqrsl_(double *x, f_int *ldx, f_int *n, f_int *k, double *qraux, double *y,
                     double *qy, double *qty, double *b, double *rsd, double *xb, f_int *job,
                     f_int *info);
S_EXPORT void zqrsl_(f_dcomplex *x, f_int *ldx, f_int *n, f_int *k, f_dcomplex *qraux,
                     f_dcomplex *y, f_dcomplex *qy, f_dcomplex *qty, f_dcomplex *b,
                     f_dcomplex *rsd, f_dcomplex *xb, f_int *job, f_int *info);
S_EXPORT void dtrsl_(double *t, f_int *ldt, f_int *n, double *b, f_int *job, f_int *info);
S_EXPORT void dtrco_(double *t, f_int *ldt, f_int *n, double *rcond, double *z, f_int *job);

#endif
