/*
 * linpack_lu.h — LINPACK LU routines for general square matrices:
 * Gaussian elimination with partial pivoting (dgefa_), the same with a
 * reciprocal condition estimate (dgeco_), and the solver (dgesl_).
 */
#ifndef VOREL_STATS_LINALG_LINPACK_LU_H
#define VOREL_STATS_LINALG_LINPACK_LU_H

#include "core/s_types.h"

S_EXPORT void dgefa_(double *a, f_int *lda, f_int *n, f_int *ipvt, f_int *info);
S_EXPORT void dgeco_(double *a, f_int *lda, f_int *n, f_int *ipvt, double *rcond, double *z);
S_EXPORT void dgesl_(double *a, f_int *lda, f_int *n, f_int *ipvt, double *b, f_int *job);

#endif
