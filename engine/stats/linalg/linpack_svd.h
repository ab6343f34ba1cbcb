/*
 * linpack_svd.h — singular value decompositions: LINPACK's dsvdc_ and the
 * variants dsvdcs_ (relative negligibility tests), zsvdcs_ (double
 * complex), ssvdcs_ (single precision) and dsvdc1_ (dimensions as a pair).
 * X = U·diag(s)·Vᵀ (Vᴴ), s descending; job = ab: a = 0 no U, 1 all n left
 * vectors, ≥ 2 the first min(n, p); b ≠ 0 the right vectors.
 */
#ifndef VOREL_STATS_LINALG_LINPACK_SVD_H
#define VOREL_STATS_LINALG_LINPACK_SVD_H

#include "core/s_types.h"
#include "stats/linalg/lapack.h"

S_EXPORT void dsvdc_(double *x, f_int *ldx, f_int *n, f_int *p, double *s, double *e, double *u,
                     f_int *ldu, double *v, f_int *ldv, double *work, f_int *job, f_int *info);
S_EXPORT void dsvdcs_(double *x, f_int *ldx, f_int *n, f_int *p, double *s, double *e, double *u,
                      f_int *ldu, double *v, f_int *ldv, double *work, f_int *job, f_int *info);
S_EXPORT void ssvdcs_(float *x, f_int *ldx, f_int *n, f_int *p, float *s, float *e, float *u,
                      f_int *ldu, float *v, f_int *ldv, float *work, f_int *job, f_int *info);
S_EXPORT void zsvdcs_(f_dcomplex *x, f_int *ldx, f_int *n, f_int *p, f_dcomplex *s,
                      f_dcomplex *e, f_dcomplex *u, f_int *ldu, f_dcomplex *v, f_int *ldv,
                      f_dcomplex *work, f_int *job, f_int *info);
S_EXPORT void dsvdc1_(double *x, f_int *xdims, f_int *job, double *work, double *e, double *s,
                      double *u, double *v, f_int *info);

#endif
