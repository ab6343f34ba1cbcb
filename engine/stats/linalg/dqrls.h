/*
 * dqrls.h — QR decomposition with limited pivoting and least squares.
 *
 * dqrdca_ keeps the columns in their given order while they stay
 * numerically independent; a column whose remaining norm falls below tol
 * times its initial norm is moved behind the columns still in play and
 * left out of the rank.  dqr_, dqrsl1_, dqrls_ and dqrls2_ are drivers over
 * it and dqrsl_; the z-prefixed routines are the double-complex twins.
 */
#ifndef VOREL_STATS_LINALG_DQRLS_H
#define VOREL_STATS_LINALG_DQRLS_H

#include "core/s_types.h"
#include "stats/linalg/lapack.h"

S_EXPORT void dqrdca_(double *x, f_int *ldx, f_int *n, f_int *p, double *qraux, f_int *pivot,
                      double *work, f_int *rank, double *tol);
S_EXPORT void dshift_(double *x, f_int *ldx, f_int *n, f_int *l, f_int *k);
S_EXPORT void dqr_(double *x, f_int *dims, f_int *pivot, double *qraux, double *tol,
                   double *work, f_int *rank);
S_EXPORT void dqrsl1_(double *x, f_int *n, double *qraux, f_int *k, double *y, f_int *ny,
                      double *out1, double *out2, f_int *job, f_int *info);
S_EXPORT void dqrls_(double *x, f_int *xdims, f_int *pivot, double *qraux, double *y,
                     f_int *ydims, double *b, double *rsd, double *qty, double *tol,
                     double *work, f_int *rank);
S_EXPORT void dqrls2_(double *x, f_int *xdims, f_int *pivot, double *qraux, double *y,
                      f_int *ydims, double *b, double *rsd, double *qty, double *work,
                      double *tol);

S_EXPORT void zqrdca_(f_dcomplex *x, f_int *ldx, f_int *n, f_int *p, f_dcomplex *qraux,
                      f_int *pivot, f_dcomplex *work, f_int *rank, double *tol);
S_EXPORT void zshift_(f_dcomplex *x, f_int *ldx, f_int *n, f_int *l, f_int *k);
S_EXPORT void zqr_(f_dcomplex *x, f_int *dims, f_int *pivot, f_dcomplex *qraux, double *tol,
                   f_dcomplex *work, f_int *rank);
S_EXPORT void zqrsl1_(f_dcomplex *x, f_int *n, f_dcomplex *qraux, f_int *k, f_dcomplex *y,
                      f_int *ny, f_dcomplex *out1, f_dcomplex *out2, f_int *job, f_int *info);

/* The checks the real and complex QR drivers share: their .Fortran vectors
 * against the dimensions and counts they are given. */
void qr_check_args(const char *who, const void *x, f_int *dims, const void *pivot, const void *qraux,
                   const void *tol, const void *work, const void *rank);
void qrsl1_check_args(const char *who, const void *x, f_int *n, const void *qraux, f_int *k,
                      const void *y, f_int *ny, const void *out1, const void *out2, f_int *job,
                      const void *info);

#endif
