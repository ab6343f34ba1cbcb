/*
 * single_qr.h — single-precision helpers of the classic statistical code:
 * Gram-Schmidt QR factorisation built column by column (qrfact_, zzqrfa_)
 * and overflow-guarded upper-triangular back-substitution (backsu_).
 */
#ifndef VOREL_STATS_LINALG_SINGLE_QR_H
#define VOREL_STATS_LINALG_SINGLE_QR_H

#include "core/s_types.h"

/* x (n by p) = q·r: q n by p with orthonormal columns, r p by p upper
 * triangular; the orthogonalisation controls are read from globl_. */
S_EXPORT void qrfact_(f_int *n, f_int *p, float *x, float *q, float *r);
/* The same with the caller's scratch of n reals. */
S_EXPORT void zzqrfa_(f_int *n, f_int *p, float *x, float *q, float *r, float *work);
S_EXPORT void backsu_(float *r, f_int *p, f_int *ld, float *b, f_int *nb, float *x);

#endif
