/*
 * cov_kernels.h — small matrix kernels of the covariance estimators:
 * zeroing and scaling a double matrix stored by columns.
 */
#ifndef VOREL_STATS_ROBUST_COV_KERNELS_H
#define VOREL_STATS_ROBUST_COV_KERNELS_H

#include "core/s_types.h"

/* Every element of the n by p matrix a set to 0 (nothing for n or p below 1). */
S_EXPORT void tovancovinit_(double *a, f_int *n, f_int *p);
/* Every element of the n by p matrix a multiplied by f. */
S_EXPORT void tovancovmulmat_(double *a, f_int *n, f_int *p, double *f);

#endif
