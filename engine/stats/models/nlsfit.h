/*
 * nlsfit.h — nonlinear least-squares iteration and finite-difference
 * gradient, reached by name through .C.
 */
#ifndef VOREL_STATS_MODELS_NLSFIT_H
#define VOREL_STATS_MODELS_NLSFIT_H

#include "core/memory/object.h"

S_EXPORT void do_nls(double *theta, s_int *dims, double *control, double *extra, s_object **tracer);
S_EXPORT void nls_diff_gradient(s_int *npar, s_int *nobs, double *theta, double *base, double *gradient,
                                s_int *sign);

#endif
