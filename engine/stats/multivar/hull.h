/*
 * hull.h — convex hull and convex hull peeling of planar points.
 * Fortran convention: every argument by pointer, 64-bit integers, 1-based
 * indices.
 */
#ifndef VOREL_STATS_MULTIVAR_HULL_H
#define VOREL_STATS_MULTIVAR_HULL_H

#include "core/s_types.h"

/* 1 when point j lies inside the triangle G, i, k and is to be removed. */
S_EXPORT f_int dinside_(const double *x, const double *y, const f_int *i, const f_int *j,
                        const f_int *k, const double *gx, const double *gy, const double *eps,
                        const f_int *keep);

/* Hull of n points: ih[0..nh) the input positions of the hull points in order. */
S_EXPORT void dchull_(const double *x, const double *y, const f_int *n, double *angle,
                      f_int *ipt, f_int *next, f_int *ih, const f_int *keep, const double *eps,
                      f_int *nh, f_int *icoll);

/* Peels up to maxpl hulls; the rest forms one more layer. x and y are destroyed. */
S_EXPORT void dchpeel_(double *x, double *y, const f_int *n, const f_int *maxpl, f_int *layer,
                       f_int *order, f_int *nper, f_int *nlayer, f_int *idx, double *angle,
                       f_int *ipt, f_int *next, f_int *ih, const double *eps);

#endif
