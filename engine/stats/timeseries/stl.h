/*
 * stl.h — seasonal-trend decomposition by loess: the driver stl_ and its
 * steps.  Single-precision reals, 64-bit integers, every argument by pointer.
 */
#ifndef VOREL_STATS_TIMESERIES_STL_H
#define VOREL_STATS_TIMESERIES_STL_H

#include "core/s_types.h"

/* Declares the chain that splits a series y into season and trend by repeated loess smoothing,
   with rw carrying the robustness weights between steps. stl_ and onestp_ take the same arguments
   but for one: the driver has the count no, while a single step has userw, the switch for rw.
   Pointers carry no lengths here, so n must match the arrays behind it. stlest_ fits at the one
   point xs and reports through ok, whereas stless_ fills ys for a whole series. */
S_EXPORT void stl_(float *y, f_int *n, f_int *np, f_int *ns, f_int *nt, f_int *nl, f_int *isdeg,
                   f_int *itdeg, f_int *ildeg, f_int *nsjump, f_int *ntjump, f_int *nljump,
                   f_int *ni, f_int *no, float *rw, float *season, float *trend, float *work);
S_EXPORT void onestp_(float *y, f_int *n, f_int *np, f_int *ns, f_int *nt, f_int *nl, f_int *isdeg,
                      f_int *itdeg, f_int *ildeg, f_int *nsjump, f_int *ntjump, f_int *nljump,
                      f_int *ni, f_int *userw, float *rw, float *season, float *trend,
                      float *work);
S_EXPORT void stlss_(float *y, f_int *n, f_int *np, f_int *ns, f_int *isdeg, f_int *nsjump,
                     f_int *userw, float *rw, float *season, float *work1, float *work2,
                     float *work3, float *work4);
S_EXPORT void stlfts_(float *x, f_int *n, f_int *np, float *trend, float *work);
S_EXPORT void stlma_(float *x, f_int *n, f_int *len, float *ave);
S_EXPORT void stless_(float *y, f_int *n, f_int *len, f_int *ideg, f_int *njump, f_int *userw,
                      float *rw, float *ys, float *res);
S_EXPORT void stlest_(float *y, f_int *n, f_int *len, f_int *ideg, float *xs, float *ys,
                      f_int *nleft, f_int *nright, float *w, f_int *userw, float *rw, f_int *ok);
S_EXPORT void strwts_(float *y, f_int *n, float *fit, float *rw);

#endif
