/*
 * chol_drop.h — Cholesky factorisation of a positive semidefinite matrix
 * that drops numerically dependent columns (dpocp_), with its restartable
 * column-by-column factorisation (dpofa1_) and the column mover (sshift_).
 */
#ifndef VOREL_STATS_LINALG_CHOL_DROP_H
#define VOREL_STATS_LINALG_CHOL_DROP_H

#include "core/s_types.h"

S_EXPORT void dpocp_(double *a, f_int *lda, f_int *n, double *rcond, double *z, double *tolv,
                     float *tol, f_int *info, f_int *pivot);
S_EXPORT void dpofa1_(double *a, f_int *lda, f_int *n, f_int *k, double *tolv, f_int *info);
S_EXPORT void sshift_(double *a, f_int *lda, f_int *p, f_int *k, f_int *pivot);

#endif
