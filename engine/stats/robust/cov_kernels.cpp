/*
 * cov_kernels.cpp — zeroing and scaling of double matrices for the
 * covariance estimators and the classical cross-product routine.
 */
#include "stats/robust/cov_kernels.h"

void tovancovinit_(double *a, f_int *n, f_int *p) {
  if (*n < 1 || *p < 1) return;
  const f_int total = *n * *p;
  for (f_int i = 0; i < total; ++i) a[i] = 0.0;
}

void tovancovmulmat_(double *a, f_int *n, f_int *p, double *f) {
  if (*n < 1 || *p < 1) return;
  const f_int total = *n * *p;
  for (f_int i = 0; i < total; ++i) a[i] *= *f;
}
