/*
 * wls.cpp — single-precision weighted least squares (wls_).
 *
 * The data and results are single precision; the fit itself is done in
 * double by the Householder routines with column pivoting (dhouse_,
 * bhouse_).  Weighted rows are scaled by the square root of their weight,
 * so rows with zero or negative weight drop out of the fit; residuals are
 * always those of the unscaled data.  The robust regression routines call
 * this once per iteration, and S code reaches it by name.
 */
#include <cmath>

#include "core/interface/fortran_util.h"
#include "core/s_types.h"

S_EXPORT void dhouse_(f_int *n, f_int *p, double *x, f_int *ipvt, double *s, double *d,
                      f_int *info);
S_EXPORT void bhouse_(f_int *n, f_int *p, double *x, f_int *ipvt, double *d, double *y,
                      float *b);
S_EXPORT void rltodb_(float *a, f_int *n, f_int *p, double *d);
S_EXPORT void wls_(f_int *n, f_int *p, float *x, float *y, f_int *wflag, float *w, double *xx,
                   f_int *ipvt, double *cnorm, double *rdiag, double *yy, f_int *ierr,
                   float *coef, float *resid);

// Fit y on x (optionally weighted by w); coef in x's column order, resid = y - x coef.
void wls_(f_int *n, f_int *p, float *x, float *y, f_int *wflag, float *w, double *xx,
          f_int *ipvt, double *cnorm, double *rdiag, double *yy, f_int *ierr, float *coef,
          float *resid) {
  const f_int N = *n, P = *p;
  *ierr = -1;
  if (P < 1 || P > N) return;
  if (*wflag == 0) {
    f_int one = 1;
    rltodb_(x, n, p, xx);
    rltodb_(y, n, &one, yy);
  } else {
    // Every weight is read here, before any residual is written, so resid may alias w.
    for (f_int i = 0; i < N; ++i) {
      const float h = w[i] > 0 ? std::sqrt(w[i]) : 0.0f;
      yy[i] = (double)y[i] * (double)h;
      for (f_int j = 0; j < P; ++j) xx[i + j * N] = (double)x[i + j * N] * (double)h;
    }
  }
  dhouse_(n, p, xx, ipvt, cnorm, rdiag, ierr);
  if (*ierr > 0) return;  // rank-deficient or empty: coef and resid untouched
  bhouse_(n, p, xx, ipvt, rdiag, yy, coef);
  const float zero = 0;
  const f_int one = 1;
  for (f_int i = 0; i < N; ++i) resid[i] = y[i] - dot_(&zero, x + i, n, p, coef, &one);
  *ierr = 0;
}
