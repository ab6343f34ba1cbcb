/*
 * optim_methods.h — the general-purpose minimisers behind optim, and the
 * callbacks and work arrays they share.
 *
 * The methods never touch S objects: they see a parameter count, a double
 * array, an objective callback, a gradient callback and an opaque context
 * pointer that they hand back unchanged.  Their work storage comes from
 * vect, matrix and Lmatrix, which allocate zero-filled storage in the
 * current storage frame, so nothing is freed explicitly.  Everything here is
 * internal to the engine (reached only through the optim driver).
 */
#ifndef VOREL_STATS_OPTIM_OPTIM_METHODS_H
#define VOREL_STATS_OPTIM_OPTIM_METHODS_H

#include "core/s_types.h"

namespace vorel_optim {

/* The scaled objective F(p) at the n values p. */
typedef double (*objective_fn)(s_int n, double *p, void *context);
/* The gradient of F at p, written into df. */
typedef void (*gradient_fn)(s_int n, double *p, double *df, void *context);

/* n zero-filled doubles in the current storage frame. */
double *vect(long n);
/* nrh + 1 row pointers, each to nch + 1 zero-filled doubles. */
double **matrix(long nrh, long nch);
/* n row pointers, row i holding i + 1 zero-filled doubles (a lower triangle). */
double **Lmatrix(long n);

/* Nelder-Mead simplex search. */
void nmmin(s_int n, double *start, double *out, double *Fmin, objective_fn objective, s_int *fail,
           double abstol, double intol, void *context, double alpha, double beta, double gamma,
           s_int trace, s_int *fncount, s_int maxit);
/* Simulated annealing with a Gaussian kernel and logarithmic cooling. */
void samin(s_int n, double *best, double *ybest, objective_fn objective, s_int maxit, s_int tmax,
           double temp, s_int trace, void *context);
/* Variable metric (BFGS) with a backtracking line search. */
void vmmin(s_int n, double *b, double *Fmin, objective_fn objective, gradient_fn gradient,
           s_int maxit, s_int trace, s_int *mask, double abstol, double reltol, s_int nREPORT,
           void *context, s_int *fncount, s_int *grcount, s_int *fail);
/* Nonlinear conjugate gradients (1 Fletcher-Reeves, 2 Polak-Ribiere, 3 Beale-Sorenson). */
void cgmin(s_int n, double *b, double *out, double *Fmin, objective_fn objective,
           gradient_fn gradient, s_int *fail, double abstol, double intol, void *context,
           s_int type, s_int trace, s_int *fncount, s_int *grcount, s_int maxit);
/* L-BFGS-B driver: bounded limited-memory BFGS on the callbacks. */
void lbfgsb(s_int n, s_int m, double *x, double *lower, double *upper, s_int *nbd, double factr,
            double pgtol, double *Fmin, objective_fn objective, gradient_fn gradient, s_int *fail,
            void *context, s_int *fncount, s_int *grcount, s_int maxit, char *msg, s_int trace,
            s_int nREPORT);

/* Raises an engine error with a formatted message; never returns. */
[[noreturn]] void optim_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vorel_optim

#endif
