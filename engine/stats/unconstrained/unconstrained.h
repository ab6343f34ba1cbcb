/*
 * unconstrained.h — routines of the unconstrained minimiser (secant BFGS
 * trust-region method with a double-dogleg step and finite-difference
 * gradients) that S code reaches through dfaltu_ and sumsno_c.
 */
#ifndef VOREL_STATS_UNCONSTRAINED_UNCONSTRAINED_H
#define VOREL_STATS_UNCONSTRAINED_UNCONSTRAINED_H

#include "core/s_types.h"

/* Puts the objective at x into *f. *nf brings in an evaluation count; setting it to 0 or less
   means f is not computable there, which flags a trial step through IV(2) but ends the run at the
   starting point or during gradient differences. */
typedef void (*u_calcf)(f_int *n, double *x, f_int *nf, double *f, f_int *ui, double *ur,
                        void *uf);

S_EXPORT double rmdcon_(f_int *k);
S_EXPORT f_int imdcon_(f_int *k);
/* L is packed by rows, so element (3,2) sits at offset 3*2/2 + 2 - 1 = 4. */
S_EXPORT void litvmu_(f_int *n, double *x, double *l, double *y);
S_EXPORT void livmul_(f_int *n, double *x, double *l, double *y);
S_EXPORT void ltvmul_(f_int *n, double *x, double *l, double *y);
S_EXPORT void lvmul_(f_int *n, double *x, double *l, double *y);
S_EXPORT double dotprd_(f_int *n, double *x, double *y);
S_EXPORT double v2norm_(f_int *n, double *x);
S_EXPORT double reldst_(f_int *n, double *d, double *x, double *x0);
S_EXPORT void vaxpy_(f_int *n, double *w, double *a, double *x, double *y);
S_EXPORT void vcopy_(f_int *n, double *y, double *x);
S_EXPORT void vscopy_(f_int *n, double *y, double *s);
S_EXPORT void vvmulp_(f_int *n, double *x, double *y, double *z, f_int *k);
/* Reverse communication: start with *irc = 0 and *fx = f(x), then re-evaluate *fx at the changed x
   until *irc returns to 0. */
S_EXPORT void sgrad2_(double *alpha, double *d, double *eta0, double *fx, double *g, f_int *irc,
                      f_int *n, double *w, double *x);
/* Needs w and z from wzbfgs_; sumitr_ passes one array as l and lplus, updating in place. */
S_EXPORT void lupdat_(double *beta, double *gamma, double *l, double *lambda, double *lplus,
                      f_int *n, double *w, double *z);
S_EXPORT void wzbfgs_(double *l, f_int *n, double *s, double *w, double *y, double *z);
S_EXPORT void dupdtu_(double *d, double *hdiag, f_int *iv, f_int *n, double *v);
S_EXPORT void dbldog_(double *dig, double *g, f_int *n, double *nwt, double *step, double *v);
S_EXPORT void assess_(double *d, f_int *iv, f_int *n, double *step, double *stlstg, double *v,
                      double *x, double *x0);
S_EXPORT void dfaltu_(f_int *iv, double *v);
/* When several tolerances are out of range, IV(1) returns the highest failing V subscript. */
S_EXPORT void parcku_(double *d, f_int *iv, f_int *n, double *v);
S_EXPORT void itsumu_(double *d, double *g, f_int *iv, f_int *n, double *v, double *x);
/* Returns IV(1) = 1 to request f at x and 2 to request the gradient. */
S_EXPORT void sumitr_(double *d, double *f, double *g, f_int *iv, f_int *n, double *v, double *x);
S_EXPORT void sumsno_(f_int *n, double *d, double *x, u_calcf calcf, f_int *iv, double *v,
                      f_int *ui, double *ur, void *uf);
S_EXPORT f_int stopx_();

#endif
