/*
 * single_qr.h — single-precision helpers of the classic statistical code:
 * overflow-guarded upper-triangular back-substitution (backsu_).
 */
#ifndef VOREL_STATS_LINALG_SINGLE_QR_H
#define VOREL_STATS_LINALG_SINGLE_QR_H

#include "core/s_types.h"

S_EXPORT void backsu_(float *r, f_int *p, f_int *ld, float *b, f_int *nb, float *x);

#endif
