/*
 * classic2.h — the second group of classic statistical routines reached by
 * name through .Fortran: robust locally weighted smoothing, resistant
 * smoothers of a sequence, the resistant two-way fit, the biweight line,
 * kernel densities on a grid, nearest subset sums, least absolute deviation
 * regression and log-linear models by iterative proportional fitting.
 *
 * Arguments are by reference; counts and flags are 64-bit words (f_int).
 * Failures write one "Error: ..." line on the error unit and abort the call
 * through vclassic::fail (classic.h).
 */
#ifndef VOREL_STATS_CLASSIC_CLASSIC2_H
#define VOREL_STATS_CLASSIC_CLASSIC2_H

#include "core/s_types.h"

/* ---- robust locally weighted smoothing (lowess.cpp) ---- */
S_EXPORT void lowess8_(double *x, double *y, f_int *n, double *f, f_int *nsteps, double *delta,
                       double *ys, double *rw, double *res);

/* ---- resistant smoothers of a sequence (smooth43.cpp) ---- */
typedef void (*smooth8_fn)(double *x, double *y, f_int *n);
S_EXPORT void x43s2h8_(double *x, double *y, f_int *n);
S_EXPORT void x43tw8_(double *x, double *y, f_int *n);
S_EXPORT void twice8_(double *x, double *y, f_int *n, smooth8_fn s);
S_EXPORT void x48_(double *x, double *y, f_int *n);
S_EXPORT void x3r8_(double *y, double *w, f_int *n);
S_EXPORT void splitr8_(double *y, double *w, double *p, f_int *q, f_int *n);
S_EXPORT void split8_(double *y, double *p, f_int *q, f_int *n);
S_EXPORT void x28_(double *x, double *y, f_int *n);
S_EXPORT void han8_(double *y, double *w, f_int *n);
S_EXPORT double xmed38_(double *a1, double *a2, double *a3);
S_EXPORT double xmed48_(double *v);

/* ---- resistant two-way fit (twoway.cpp) ---- */
S_EXPORT void twoway8_(double *x, f_int *nr, f_int *nc, double *re, double *ce, double *a,
                       double *trim, double *tol, f_int *maxit, f_int *iter, double *delta,
                       double *work);

/* ---- biweight line (biweight.cpp) ---- */
S_EXPORT void rbiwt_(float *x, float *y, f_int *n, float *a, float *b, float *scale, float *w,
                     float *a0, float *b0, float *ct, f_int *maxit, float *tol);

/* ---- kernel densities (kernden.cpp) ---- */
S_EXPORT void rsmplfitdenw_(double *x, f_int *n, double *wt, f_int *kernel, double *width,
                            double *from, double *to, f_int *ngrid, double *y);
S_EXPORT void rsmplfitden_(double *x, f_int *n, f_int *kernel, double *width, double *from,
                           double *to, f_int *ngrid, double *y);
S_EXPORT void fitden8_(double *x, f_int *n, f_int *kernel, double *width, double *from,
                       double *to, f_int *ngrid, double *y);

#endif
