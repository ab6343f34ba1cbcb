/*
 * chol_drivers.h — Cholesky drivers for symmetric (Hermitian) matrices that
 * check the symmetry first (chol_, zchol_), and column-oriented upper
 * triangular back-substitution for several right-hand sides (dbksl_,
 * zbksl_).  chol_ is also called directly by other deliverables.
 */
#ifndef VOREL_STATS_LINALG_CHOL_DRIVERS_H
#define VOREL_STATS_LINALG_CHOL_DRIVERS_H

#include "core/s_types.h"
#include "stats/linalg/lapack.h"

S_EXPORT void chol_(double *a, f_int *n, double *work, f_int *pivot, f_int *job, f_int *info);
S_EXPORT void zchol_(f_dcomplex *a, f_int *n, f_dcomplex *work, f_int *pivot, f_int *job,
                     f_int *info);
S_EXPORT void dbksl_(double *r, f_int *ld, f_int *k, double *b, f_int *nb, f_int *info);
S_EXPORT void zbksl_(f_dcomplex *r, f_int *ld, f_int *k, f_dcomplex *b, f_int *nb, f_int *info);

#endif
