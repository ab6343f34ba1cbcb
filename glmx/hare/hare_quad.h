/*
 * hare_quad.h — moments of exponentiated polynomials over an interval,
 *   M_k = integral from lo to hi of t^k exp(P(t)) dt,  k = 0 .. nmom,
 * for the piecewise integration of a hazard.  Polynomial coefficients are
 * stored from the highest power down to the constant.  Callers own every
 * array; nothing here allocates.
 */
#ifndef VOREL_GLMX_HARE_QUAD_H
#define VOREL_GLMX_HARE_QUAD_H

#include "glmx/core/glmx.h"

// Adaptive Gauss-Kronrod (G7-K15) moments; with *adapt zero a single
// 7-point Gauss pass.  *tol is the requested tolerance on entry and the
// achieved error estimate on return when adapting.
void gaussQuad(double *lo, double *hi, long *degree, long *nmom, double *coef, double *out,
               int *adapt, double *tol);
// One pass of a fixed rule (nodes and weights on [-1, 1]) over [lo, hi];
// fsave, when given, receives exp(P) at each node.
void gaussQuad1(long degree, long nmom, double *coef, double *out, long npoints,
                const double *nodes, double lo, double hi, const double *weights, double *fsave);
void exactQuad0(long nmom, const double *coef, double *out, double lo, double hi);
void exactQuad1(long nmom, const double *coef, double *out, double lo, double hi);
double dawson(double x);
double dawson2(double x);
// Regularised lower incomplete gamma function P(a, x).
double lowerGammaRatio(double x, double a);

// Closed-form moments for P of degree 0, 1 or 2; writes out[0 .. nmom]
// (nmom at most 2 for degrees 0 and 1, at most 4 for degree 2).
GLMX_EXPORT void intExactHazard(long *degree, long *nmom, double *coef, double *out, double lo,
                                double hi);

#endif
