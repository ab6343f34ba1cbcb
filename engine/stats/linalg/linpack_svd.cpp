/*
 * linpack_svd.cpp — LINPACK's singular value decomposition dsvdc_:
 * Householder bidiagonalisation, then implicitly shifted QR sweeps with
 * Givens rotations, at most 30 per singular value, and a final descending
 * sort.  The algorithm itself is in svd_core.h, shared with the variants.
 */
#include "stats/linalg/linpack_svd.h"

#include "stats/linalg/svd_core.h"

/* The singular value decomposition with LINPACK's exact negligibility tests. */
void dsvdc_(double *x, f_int *ldx, f_int *n, f_int *p, double *s, double *e, double *u,
            f_int *ldu, double *v, f_int *ldv, double *work, f_int *job, f_int *info) {
  svdc_real(x, *ldx, *n, *p, s, e, u, *ldu, v, *ldv, work, *job, info, NegligExact{}, 0.0);
}
