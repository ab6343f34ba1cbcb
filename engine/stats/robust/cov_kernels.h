/*
 * cov_kernels.h — small matrix kernels of the covariance estimators:
 * zeroing, scaling and copying a double matrix stored by columns, the sweep
 * operator, and Hoare's selection of the k-th smallest value.
 */
#ifndef VOREL_STATS_ROBUST_COV_KERNELS_H
#define VOREL_STATS_ROBUST_COV_KERNELS_H

#include "core/s_types.h"

/* Every element of the n by p matrix a set to 0 (nothing for n or p below 1). */
S_EXPORT void tovancovinit_(double *a, f_int *n, f_int *p);
/* Every element of the n by p matrix a multiplied by f. */
S_EXPORT void tovancovmulmat_(double *a, f_int *n, f_int *p, double *f);
/* b = a, element by element. */
S_EXPORT void tovancovcopy_(double *a, double *b, f_int *n, f_int *p);
/* Sweeps the p by p matrix a on pivot k in place. */
S_EXPORT void tovancovsweep_(double *a, f_int *p, f_int *k);
/* v = the k-th smallest of a(1..n); a is partially reordered. */
S_EXPORT void tovanfindqs_(double *a, f_int *n, f_int *k, double *v);

#endif
