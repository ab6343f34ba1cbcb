/*
 * rotation.h — oblique (Crawford-Ferguson family) and orthomax rotation of
 * factor loadings.  Integers are 64-bit, matrices column by column.
 */
#ifndef VOREL_STATS_MULTIVAR_ROTATION_H
#define VOREL_STATS_MULTIVAR_ROTATION_H

#include "core/s_types.h"

/* Oblique rotation of the p by m loadings L with factor correlations Phi and
 * transformation T, for criterion coefficients k[4]; limit returns the number
 * of sweeps that did not end the iteration. */
S_EXPORT void S_crawFerg(s_int *p, s_int *m, double *L, double *Phi, double *T, double *k,
                         double *tol, s_int *norm, s_int *limit);

/* Orthomax rotation of L with parameter gamma; limit returns the sweeps run. */
S_EXPORT void S_orthomax(s_int *p, s_int *m, double *L, double *gamma, double *tol,
                         s_int *norm, s_int *limit);

namespace multivar {
/* k1 sum r_i + k2 sum r_i^2 + k3 sum c_j^2 + k4 sum L^4. */
double crit(long p, long m, const double *L, const double *k);
/* The real root of x^3 + a x^2 + b x + c that minimises its quartic integral. */
double obliqueCubic(double a, double b, double c);
}  // namespace multivar

#endif
