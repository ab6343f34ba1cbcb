/*
 * shapiro.h — the Shapiro-Wilk W test (Royston's AS R94) and its polynomial
 * evaluator (AS 181.2's POLY), Fortran calling convention.
 */
#ifndef VOREL_STATS_DISTRIBUTIONS_SHAPIRO_H
#define VOREL_STATS_DISTRIBUTIONS_SHAPIRO_H

#include "core/s_types.h"

S_EXPORT void tovanshapiro_(double *x, f_int *n, double *a, f_int *n2, double *w, double *pw,
                            f_int *ifault);
S_EXPORT double tovanhorner_(double *c, f_int *nord, double *x);

#endif
